# Builds the Debian package from the build tree with cpack, unpacks it with
# dpkg -x into a scratch root, and runs from there the tool (which must
# find the packaged library through its RUNPATH) and a consumer built
# against the packaged files through pkg-config.
# Variables: BUILD_DIR, WORK_DIR, CPACK, DPKG_DEB, DPKG, CXX, SAMPLE,
# CONSUMER_SOURCE, LIBDIR (the configured CMAKE_INSTALL_LIBDIR).
foreach(tool CPACK DPKG_DEB DPKG)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message("SKIPPED: ${tool} is not installed")
    return()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(root "${WORK_DIR}/root")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(failed)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${failed}): ${shown}\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("${CPACK}" -G DEB -B "${WORK_DIR}/package" --config "${BUILD_DIR}/CPackConfig.cmake")
file(GLOB package "${WORK_DIR}/package/*.deb")
list(LENGTH package count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb, found: ${package}")
endif()

run("${DPKG_DEB}" --field "${package}" Depends)
if(NOT run_output MATCHES "libc6")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies: '${run_output}'")
endif()

run("${DPKG}" -x "${package}" "${root}")
set(lib "${root}/usr/${LIBDIR}")
foreach(file
    "usr/bin/zelvo-resize"
    "usr/${LIBDIR}/libZelvoResizer.so.1"
    "usr/${LIBDIR}/libZelvoResizer.so"
    "usr/include/ZelvoResizer.h"
    "usr/${LIBDIR}/cmake/ZelvoResizer/ZelvoResizerConfig.cmake"
    "usr/${LIBDIR}/pkgconfig/ZelvoResizer.pc"
    "usr/share/man/man1/zelvo-resize.1")
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "the package has no ${file}")
  endif()
endforeach()
if(NOT IS_SYMLINK "${lib}/libZelvoResizer.so.1")
  message(FATAL_ERROR "libZelvoResizer.so.1 is not the SONAME link")
endif()

# The tool, with nothing but its RUNPATH to find the library.
set(ENV{LD_LIBRARY_PATH} "")
run("${root}/usr/bin/zelvo-resize" "${SAMPLE}" "${WORK_DIR}/tool-half.bmp" 50)
file(SIZE "${WORK_DIR}/tool-half.bmp" size)
if(NOT size EQUAL 4662)  # 96 x 64 at 50%: 48 x 32 in rows of 144 bytes
  message(FATAL_ERROR "the packaged tool wrote ${size} bytes")
endif()
find_program(LDD ldd)
if(LDD)
  run("${LDD}" "${root}/usr/bin/zelvo-resize")
  if(NOT run_output MATCHES "libZelvoResizer[.]so[.]1 => ${root}/usr/bin/[.][.]/${LIBDIR}/libZelvoResizer")
    message(FATAL_ERROR "the packaged tool does not load the packaged library:\n${run_output}")
  endif()
endif()

# A pkg-config consumer against the scratch root alone.
find_program(PKG_CONFIG NAMES pkgconf pkg-config)
if(NOT PKG_CONFIG)
  message("SKIPPED: pkg-config is not installed (the tool ran from the package)")
  return()
endif()
set(ENV{PKG_CONFIG_LIBDIR} "")
set(ENV{PKG_CONFIG_PATH} "${lib}/pkgconfig")
run("${PKG_CONFIG}" --cflags --libs ZelvoResizer)
string(STRIP "${run_output}" flags)
if(NOT flags MATCHES "-I${root}/usr/" OR NOT flags MATCHES "-L${root}/usr/")
  message(FATAL_ERROR "pkg-config does not point into the scratch root: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run("${CXX}" -std=c++17 "${CONSUMER_SOURCE}" -o "${WORK_DIR}/consumer" ${flags} "-Wl,-rpath,${lib}")
run("${WORK_DIR}/consumer" "${SAMPLE}" "${WORK_DIR}/consumer-half.bmp")
file(SIZE "${WORK_DIR}/consumer-half.bmp" size)
if(NOT size EQUAL 4662)
  message(FATAL_ERROR "the consumer wrote ${size} bytes")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
