# SPDX-License-Identifier: MIT
# One synopsis everywhere: the lines `zelvo-resize --help` starts with (up
# to its first blank line, "usage: " and the indent taken off), the
# README's block under "The command-line tool" and the manual page's
# SYNOPSIS, read from its roff, are the same lines. Variables: TOOL,
# EMULATOR (a list, may be empty), README, PAGE.
execute_process(COMMAND ${EMULATOR} "${TOOL}" --help
  OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TOOL} --help failed (${failed})")
endif()
string(REPLACE "\r\n" "\n" help "${help}")
string(FIND "${help}" "\n\n" blank)
string(SUBSTRING "${help}" 0 ${blank} help_synopsis)
string(REGEX REPLACE "^usage: " "" help_synopsis "${help_synopsis}")
string(REGEX REPLACE "\n +" "\n" help_synopsis "${help_synopsis}")

file(READ "${README}" readme)
string(REGEX MATCH "\n## The command-line tool\n+```\n([^`]*)\n```" found "${readme}")
set(readme_synopsis "${CMAKE_MATCH_1}")

# The page's synopsis: each macro line a word or words, .br a new line;
# .B and .I join their arguments with spaces, the alternating macros
# (.RB, .BR, .RI, .IR, .BI, .IB) without.
file(STRINGS "${PAGE}" page)
set(page_synopsis "")
set(line "")
set(within OFF)
foreach(roff IN LISTS page)
  if(roff MATCHES "^[.]SH ")
    if(within)
      break()
    endif()
    if(roff STREQUAL ".SH SYNOPSIS")
      set(within ON)
    endif()
    continue()
  endif()
  if(NOT within)
    continue()
  endif()
  if(roff STREQUAL ".br")
    string(APPEND page_synopsis "${line}\n")
    set(line "")
    continue()
  endif()
  if(NOT roff MATCHES "^[.](B|I|RB|BR|RI|IR|BI|IB) (.*)$")
    message(FATAL_ERROR "the synopsis holds a line this check does not read: ${roff}")
  endif()
  set(macro "${CMAKE_MATCH_1}")
  separate_arguments(words UNIX_COMMAND "${CMAKE_MATCH_2}")
  # Replaced, not list(JOIN)ed: a list element holding "[" keeps its ";".
  if(macro STREQUAL "B" OR macro STREQUAL "I")
    string(REPLACE ";" " " words "${words}")
  else()
    string(REPLACE ";" "" words "${words}")
  endif()
  string(REPLACE "\\-" "-" words "${words}")
  if(line STREQUAL "")
    set(line "${words}")
  else()
    string(APPEND line " ${words}")
  endif()
endforeach()
string(APPEND page_synopsis "${line}")

if(help_synopsis STREQUAL "" OR NOT readme_synopsis STREQUAL help_synopsis OR
   NOT page_synopsis STREQUAL help_synopsis)
  message(FATAL_ERROR "the synopses differ:\n--help:\n${help_synopsis}\n"
                      "README.md:\n${readme_synopsis}\nmanual page:\n${page_synopsis}")
endif()
