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

# qemu-user's -L root is tried first for every absolute name the program
# opens, and the host's file stands in for one the root lacks. With the
# sysroot itself as root, the target's loader reads the host's
# /etc/ld.so.cache and searches /lib/<triple> on the host, where multiarch
# packages (libc6:armhf...) put other builds of the same libraries: a
# libc.so.6 that does not match the sysroot's loader. The root the tests run
# in is therefore the build's own: the sysroot's libraries under each of the
# loader's search folders, and an empty loader cache, which the loader
# ignores.
set(zelvo_sysroot_lib "/usr/${ZELVO_TARGET_TRIPLE}/lib")
set(zelvo_qemu_root "${CMAKE_BINARY_DIR}/qemu-root")
if(NOT EXISTS "${zelvo_qemu_root}/etc/ld.so.cache")
  file(MAKE_DIRECTORY "${zelvo_qemu_root}/lib" "${zelvo_qemu_root}/etc")
  file(GLOB zelvo_sysroot_entries "${zelvo_sysroot_lib}/*")
  foreach(entry IN LISTS zelvo_sysroot_entries)
    get_filename_component(name "${entry}" NAME)
    file(CREATE_LINK "${entry}" "${zelvo_qemu_root}/lib/${name}" SYMBOLIC)
  endforeach()
  file(CREATE_LINK "${zelvo_sysroot_lib}" "${zelvo_qemu_root}/lib/${ZELVO_TARGET_TRIPLE}" SYMBOLIC)
  foreach(alias usr/lib lib64 usr/lib64)
    get_filename_component(parent "${zelvo_qemu_root}/${alias}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${zelvo_qemu_root}/lib" "${zelvo_qemu_root}/${alias}" SYMBOLIC)
  endforeach()
  file(TOUCH "${zelvo_qemu_root}/etc/ld.so.cache")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${ZELVO_QEMU};-L;${zelvo_qemu_root}")
