# SPDX-License-Identifier: MIT
# Installs the build tree into a fresh prefix, builds a consumer against the
# installed files alone, once through find_package and once through
# pkg-config, and runs it on the sample.
# Variables: BUILD_DIR, CONSUMER_DIR, WORK_DIR, MODE (find_package or
# pkg-config), CXX, SAMPLE; optional TOOLCHAIN_FILE and EMULATOR (a list).
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${failed}): ${shown}")
  endif()
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
if(NOT EXISTS "${prefix}/include/ZelvoResizer.h")
  message(FATAL_ERROR "the header was not installed")
endif()
# The tool comes with its bash completion, where bash-completion loads it.
if((EXISTS "${prefix}/bin/zelvo-resize" OR EXISTS "${prefix}/bin/zelvo-resize.exe") AND
   NOT EXISTS "${prefix}/share/bash-completion/completions/zelvo-resize")
  message(FATAL_ERROR "the tool's bash completion was not installed")
endif()

if(MODE STREQUAL "find_package")
  set(toolchain "")
  if(TOOLCHAIN_FILE)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
  endif()
  run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/build"
      "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" ${toolchain})
  run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
  file(GLOB consumer "${WORK_DIR}/build/consumer" "${WORK_DIR}/build/consumer.exe")
elseif(MODE STREQUAL "pkg-config")
  find_program(PKG_CONFIG NAMES pkgconf pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_LIBDIR} "")
  file(GLOB pcdirs "${prefix}/lib*/pkgconfig" "${prefix}/lib/*/pkgconfig")
  string(REPLACE ";" ":" pcpath "${pcdirs}")
  set(ENV{PKG_CONFIG_PATH} "${pcpath}")
  execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ZelvoResizer
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "pkg-config does not know ZelvoResizer under ${pcpath}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(libdir "")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-L(.*)")
      set(libdir "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(consumer "${WORK_DIR}/consumer")
  run("${CXX}" -std=c++17 "${CONSUMER_DIR}/main.cpp" -o "${consumer}" ${flags}
      "-Wl,-rpath,${libdir}")
else()
  message(FATAL_ERROR "MODE must be find_package or pkg-config")
endif()

if(EXISTS "${consumer}.exe")
  set(consumer "${consumer}.exe")
endif()
if(NOT consumer)
  message(FATAL_ERROR "no consumer was built")
endif()
if(consumer MATCHES "[.]exe$" AND EMULATOR MATCHES "wine")
  # Windows looks for DLLs on the PATH: the installed library's bin/ and,
  # for the consumer linked by hand, the toolchain's runtime DLLs.
  set(dll_path "${prefix}/bin")
  foreach(runtime libstdc++-6.dll libwinpthread.a)
    execute_process(COMMAND "${CXX}" -print-file-name=${runtime}
      OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${found}")
      get_filename_component(found "${found}" DIRECTORY)
      list(APPEND dll_path "${found}")
    endif()
  endforeach()
  set(ENV{WINEPATH} "${dll_path}")
endif()
run(${EMULATOR} "${consumer}" "${SAMPLE}" "${WORK_DIR}/half.bmp")
file(SIZE "${WORK_DIR}/half.bmp" size)
# The 96 x 64 sample at 50%: 48 x 32 pixels in rows of 144 bytes.
if(NOT size EQUAL 4662)
  message(FATAL_ERROR "the consumer wrote ${size} bytes")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
