# A Debian package of everything the install rules put in place (the
# library with its SONAME link, the header, the CMake and pkg-config files,
# the tool and its manual page): `cpack -G DEB` in the build folder.
#
# The package installs under /usr whatever CMAKE_INSTALL_PREFIX is. The
# library folder is the configured CMAKE_INSTALL_LIBDIR: configure with
# -DCMAKE_INSTALL_PREFIX=/usr for Debian's multiarch folder
# (lib/x86_64-linux-gnu); the tool's RUNPATH ($ORIGIN/../<libdir>) and the
# relocatable .pc and CMake files follow either layout.
set(ZELVO_PACKAGE_CONTACT "ZelvoResizer developers <zelvoresizer@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME "zelvoresizer")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A C library (BitmapResize) and the zelvo-resize tool that scale 24-bit uncompressed BMP files by a percentage, nearest pixel, writing each output whole or not at all.")
set(CPACK_PACKAGE_CONTACT "${ZELVO_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool needs the library in the same package: tell dpkg-shlibdeps
# where it lies in the staging tree, and give the package a shlibs file.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_INSTALL_LIBDIR}")
set(CPACK_GENERATOR "DEB")
include(CPack)
