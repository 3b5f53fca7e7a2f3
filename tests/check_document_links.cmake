# SPDX-License-Identifier: MIT
# Every docs/ file the README names exists, and every relative link in the
# project's Markdown files (the README, NEWS.md, CONTRIBUTING.md, docs/)
# leads to a file or folder of the source tree. Variables: SOURCE_DIR.
set(missing "")
file(READ "${SOURCE_DIR}/README.md" readme)
string(REGEX MATCHALL "docs/[A-Za-z0-9_.-]+[.]md" named "${readme}")
list(REMOVE_DUPLICATES named)
foreach(path IN LISTS named)
  if(NOT EXISTS "${SOURCE_DIR}/${path}")
    string(APPEND missing "  README.md names ${path}\n")
  endif()
endforeach()

file(GLOB documents "${SOURCE_DIR}/*.md" "${SOURCE_DIR}/docs/*.md")
foreach(document IN LISTS documents)
  file(READ "${document}" text)
  get_filename_component(folder "${document}" DIRECTORY)
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${document}")
  # ](target) and ](target#anchor); addresses with a scheme and anchors
  # within the page are not files. Square brackets would keep CMake from
  # splitting the list of matches, so they go first.
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE "[" "<" text "${text}")
  string(REGEX MATCHALL ">\\([^)#]+" links "${text}")
  foreach(link IN LISTS links)
    string(SUBSTRING "${link}" 2 -1 target)
    if(target MATCHES "^[a-z]+:")
      continue()
    endif()
    if(NOT EXISTS "${folder}/${target}")
      string(APPEND missing "  ${shown} links to ${target}\n")
    endif()
  endforeach()
endforeach()
if(NOT missing STREQUAL "")
  message(FATAL_ERROR "links to files that do not exist:\n${missing}")
endif()
