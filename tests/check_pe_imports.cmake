# SPDX-License-Identifier: MIT
# Fails when the PE file PROGRAM imports any of the DLLs in REFUSED.
# Run as: cmake -DOBJDUMP=... -DPROGRAM=... "-DREFUSED=a.dll;b.dll" -P check_pe_imports.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
string(TOLOWER "${listing}" listing)
foreach(dll IN LISTS REFUSED)
  string(TOLOWER "${dll}" dll)
  string(FIND "${listing}" "dll name: ${dll}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} imports ${dll}")
  endif()
endforeach()
message(STATUS "${PROGRAM} imports none of ${REFUSED}")
