# SPDX-License-Identifier: MIT
# Shared part of the Debian cross toolchains: <triple>-gcc, its sysroot in
# /usr/<triple>, and qemu-user to run what is built there.
set(CMAKE_C_COMPILER ${ZELVO_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELVO_TARGET_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELVO_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages installed elsewhere (a test installs one) are found where named.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

string(REGEX REPLACE "-.*" "" zelvo_qemu_arch "${ZELVO_TARGET_TRIPLE}")
find_program(ZELVO_QEMU qemu-${zelvo_qemu_arch} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ZELVO_QEMU};-L;/usr/${ZELVO_TARGET_TRIPLE}")
