# SPDX-License-Identifier: MIT
# 32-bit x86 Windows through mingw-w64 (its POSIX thread model, which has
# std::thread). Tests run under 32-bit Wine with a prefix of the build's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages installed elsewhere (a test installs one) are found where named.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Float arithmetic in SSE2 registers, in float: x87's wider intermediates
# would change the new size (the library refuses to build with them). A
# caller in the x86 ABI keeps the stack only 4-byte aligned, so functions
# that spill SSE registers realign it themselves.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mincoming-stack-boundary=2")

# Programs carry their runtimes, so they run from any folder without the
# toolchain's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(ZELVO_WINE wine REQUIRED)
set(ZELVO_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH "Wine prefix the tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    "env;WINEDEBUG=-all;WINEPREFIX=${ZELVO_WINEPREFIX};${ZELVO_WINE}")
