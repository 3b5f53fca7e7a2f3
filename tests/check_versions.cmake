# SPDX-License-Identifier: MIT
# The version CMake builds, the one debian/changelog packages, the newest
# one NEWS.md describes and the one the public header's ZELVO_VERSION_MAJOR,
# _MINOR and _PATCH give are the same. Variables: SOURCE_DIR, VERSION.
file(STRINGS "${SOURCE_DIR}/debian/changelog" changelog_line LIMIT_COUNT 1)
string(REGEX MATCH "^[a-z0-9.+-]+ [(]([^)]+)[)]" matched "${changelog_line}")
set(changelog_version "${CMAKE_MATCH_1}")
file(STRINGS "${SOURCE_DIR}/NEWS.md" news_heading REGEX "^## " LIMIT_COUNT 1)
string(REGEX REPLACE "^## ([^ ]+).*" "\\1" news_version "${news_heading}")
if(NOT changelog_version STREQUAL VERSION OR NOT news_version STREQUAL VERSION)
  message(FATAL_ERROR "CMake builds ${VERSION}, debian/changelog says "
                      "'${changelog_version}', NEWS.md's newest is '${news_version}'")
endif()
set(header_version "")
foreach(part MAJOR MINOR PATCH)
  file(STRINGS "${SOURCE_DIR}/include/ZelvoResizer.h" define
       REGEX "^#define ZELVO_VERSION_${part} [0-9]+$")
  string(REGEX REPLACE "^#define ZELVO_VERSION_${part} " "" number "${define}")
  list(APPEND header_version "${number}")
endforeach()
list(JOIN header_version "." header_version)
if(NOT header_version STREQUAL VERSION)
  message(FATAL_ERROR "CMake builds ${VERSION}, include/ZelvoResizer.h says '${header_version}'")
endif()
