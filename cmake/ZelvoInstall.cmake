# SPDX-License-Identifier: MIT
# Installation: the header, the library, the tool and its manual page, a
# CMake package that gives ZelvoResizer::ZelvoResizer, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(ZELVO_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/ZelvoResizer"
    CACHE STRING "Where the CMake package files are installed")

install(TARGETS ZelvoResizer
  EXPORT ZelvoResizerTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES "${PROJECT_SOURCE_DIR}/include/ZelvoResizer.h"
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
if(TARGET zelvo-resize)
  install(TARGETS zelvo-resize RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES "${PROJECT_SOURCE_DIR}/tools/zelvo-resize.1"
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(EXPORT ZelvoResizerTargets
  NAMESPACE ZelvoResizer::
  DESTINATION ${ZELVO_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/ZelvoResizerConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/ZelvoResizerConfig.cmake"
  INSTALL_DESTINATION ${ZELVO_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/ZelvoResizerConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/ZelvoResizerConfig.cmake"
  "${PROJECT_BINARY_DIR}/ZelvoResizerConfigVersion.cmake"
  DESTINATION ${ZELVO_INSTALL_CMAKEDIR}
  COMPONENT Development)

# The .pc file finds the prefix from where it lies, so a tree installed
# with `cmake --install --prefix` or moved later still works. Installed
# under /usr it names the system's own folders instead, which pkg-config
# leaves out of the flags (-lZelvoResizer alone); the prefix is the one the
# install is run with, so both forms are made and the install picks one.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(zelvo_pc_relocatable_prefix "${CMAKE_INSTALL_PREFIX}")
  set(zelvo_pc_destination "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  file(RELATIVE_PATH zelvo_pc_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" zelvo_pc_up "${zelvo_pc_up}")
  set(zelvo_pc_relocatable_prefix "\${pcfiledir}/${zelvo_pc_up}")
  set(zelvo_pc_destination "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(ZELVO_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(ZELVO_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZELVO_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(ZELVO_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
foreach(zelvo_pc_form IN ITEMS relocatable usr)
  if(zelvo_pc_form STREQUAL "usr")
    set(ZELVO_PC_PREFIX "/usr")
  else()
    set(ZELVO_PC_PREFIX "${zelvo_pc_relocatable_prefix}")
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/cmake/ZelvoResizer.pc.in"
    "${PROJECT_BINARY_DIR}/pkgconfig-${zelvo_pc_form}/ZelvoResizer.pc" @ONLY)
endforeach()
# The module under the package's lower-case name too, as distributions
# spell it; not on Windows, where the two names are one file.
set(zelvo_pc_names ZelvoResizer.pc)
if(NOT WIN32)
  list(APPEND zelvo_pc_names zelvoresizer.pc)
endif()
install(CODE "
  set(zelvo_pc_form relocatable)
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zelvo_pc_form usr)
  endif()
  foreach(zelvo_pc_name IN ITEMS ${zelvo_pc_names})
    file(INSTALL DESTINATION \"${zelvo_pc_destination}\" TYPE FILE
      RENAME \"\${zelvo_pc_name}\"
      FILES \"${PROJECT_BINARY_DIR}/pkgconfig-\${zelvo_pc_form}/ZelvoResizer.pc\")
  endforeach()"
  COMPONENT Development)
