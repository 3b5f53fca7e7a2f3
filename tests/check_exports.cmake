# SPDX-License-Identifier: MIT
# Fails unless the defined dynamic symbols of LIBRARY are exactly EXPECTED.
# Run as: cmake -DNM=... -DLIBRARY=... "-DEXPECTED=a;b;c" -P check_exports.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  # "address type name"; the name is the last field.
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ ]+)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT found)
set(wanted ${EXPECTED})
list(SORT wanted)
if(NOT found STREQUAL wanted)
  message(FATAL_ERROR "exported: ${found}\nexpected: ${wanted}")
endif()
message(STATUS "exports are exactly: ${found}")
