# SPDX-License-Identifier: MIT
# Fails when LIBRARY carries code the loader runs at load or unload: GCC and
# Clang name such functions _GLOBAL__sub_I_* (static initialisers) and
# _GLOBAL__sub_D_* (their destructors).
# Run as: cmake -DNM=... -DLIBRARY=... -P check_no_initialisers.cmake
execute_process(COMMAND "${NM}" "${LIBRARY}" OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "_GLOBAL__sub_[ID]_[^\n]*" found "${listing}")
if(found)
  message(FATAL_ERROR "code that runs at load or unload: ${found}")
endif()
message(STATUS "nothing in ${LIBRARY} runs at load or unload")
