# SPDX-License-Identifier: MIT
# The version CMake builds, the one debian/changelog packages and the newest
# one NEWS.md describes are the same. Variables: SOURCE_DIR, VERSION.
file(STRINGS "${SOURCE_DIR}/debian/changelog" changelog_line LIMIT_COUNT 1)
string(REGEX MATCH "^[a-z0-9.+-]+ [(]([^)]+)[)]" matched "${changelog_line}")
set(changelog_version "${CMAKE_MATCH_1}")
file(STRINGS "${SOURCE_DIR}/NEWS.md" news_heading REGEX "^## " LIMIT_COUNT 1)
string(REGEX REPLACE "^## ([^ ]+).*" "\\1" news_version "${news_heading}")
if(NOT changelog_version STREQUAL VERSION OR NOT news_version STREQUAL VERSION)
  message(FATAL_ERROR "CMake builds ${VERSION}, debian/changelog says "
                      "'${changelog_version}', NEWS.md's newest is '${news_version}'")
endif()
