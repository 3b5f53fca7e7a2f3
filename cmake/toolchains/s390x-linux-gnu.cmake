# SPDX-License-Identifier: MIT
# 64-bit IBM Z Linux: big-endian. Tests run under qemu-user with the cross
# sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZELVO_TARGET_TRIPLE s390x-linux-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake")
