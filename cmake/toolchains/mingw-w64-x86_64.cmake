# SPDX-License-Identifier: MIT
# 64-bit Windows through mingw-w64 (its POSIX thread model, which has
# std::thread). Tests run under Wine with a prefix of the build's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages installed elsewhere (a test installs one) are found where named.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Programs carry their runtimes, so they run from any folder without the
# toolchain's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The 64-bit loader itself where it is installed apart: once wine32 is
# installed, `wine` is the 32-bit loader, which starts a 64-bit program
# through start.exe, a process more that now and then fails to start it.
find_program(ZELVO_WINE NAMES wine64 wine PATHS /usr/lib/wine REQUIRED)
set(ZELVO_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    "env;WINEDEBUG=-all;WINEPREFIX=${ZELVO_WINEPREFIX};${ZELVO_WINE}")
