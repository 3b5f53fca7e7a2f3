# SPDX-License-Identifier: MIT
# Installs the build tree into a fresh prefix, builds a consumer against the
# installed files alone, through find_package, through pkg-config, or the C
# example examples/resize.c through the lower-case pkg-config module, or
# takes the Python example examples/resize.py with the installed library on
# LD_LIBRARY_PATH, and runs it on the sample (an example also on the
# failures it reports). Variables: BUILD_DIR, CONSUMER_DIR, WORK_DIR, MODE
# (find_package, pkg-config, c-example or py-example), CXX, SAMPLE; for
# c-example CC and EXAMPLE; for py-example PYTHON and PY_EXAMPLE; optional
# TOOLCHAIN_FILE and EMULATOR (a list).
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

# The flags pkg-config gives for module from the installed prefix alone,
# with a run path to its library folder.
function(pkg_config_flags module out_flags)
  find_program(PKG_CONFIG NAMES pkgconf pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_LIBDIR} "")
  file(GLOB pcdirs "${prefix}/lib*/pkgconfig" "${prefix}/lib/*/pkgconfig")
  string(REPLACE ";" ":" pcpath "${pcdirs}")
  set(ENV{PKG_CONFIG_PATH} "${pcpath}")
  execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${module}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "pkg-config does not know ${module} under ${pcpath}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(libdir "")
  foreach(flag IN LISTS flags)
    if(flag MATCHES "^-L(.*)")
      set(libdir "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out_flags} ${flags} "-Wl,-rpath,${libdir}" PARENT_SCOPE)
endfunction()

set(consumer_arguments "")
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
  pkg_config_flags(ZelvoResizer flags)
  set(consumer "${WORK_DIR}/consumer")
  run("${CXX}" -std=c++17 "${CONSUMER_DIR}/main.cpp" -o "${consumer}" ${flags})
elseif(MODE STREQUAL "c-example")
  pkg_config_flags(zelvoresizer flags)
  set(consumer "${WORK_DIR}/resize")
  run("${CC}" -std=c11 -Wall -Wextra -Wpedantic -Werror "${EXAMPLE}" -o "${consumer}" ${flags})
  set(consumer_arguments 50)
  set(example_name resize)
elseif(MODE STREQUAL "py-example")
  # A private prefix is found at run time as the example's text says.
  file(GLOB_RECURSE library "${prefix}/libZelvoResizer.so.1")
  if(NOT library)
    message(FATAL_ERROR "no libZelvoResizer.so.1 under ${prefix}")
  endif()
  get_filename_component(libdir "${library}" DIRECTORY)
  set(ENV{LD_LIBRARY_PATH} "${libdir}")
  set(consumer "${PYTHON}" "${PY_EXAMPLE}")
  set(consumer_arguments 50)
  set(example_name resize.py)
else()
  message(FATAL_ERROR "MODE must be find_package, pkg-config, c-example or py-example")
endif()

if(NOT MODE STREQUAL "py-example" AND EXISTS "${consumer}.exe")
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
run(${EMULATOR} ${consumer} "${SAMPLE}" "${WORK_DIR}/half.bmp" ${consumer_arguments})
file(SIZE "${WORK_DIR}/half.bmp" size)
# The 96 x 64 sample at 50%: 48 x 32 pixels in rows of 144 bytes.
if(NOT size EQUAL 4662)
  message(FATAL_ERROR "the consumer wrote ${size} bytes")
endif()
if(MODE MATCHES "-example$")
  include("${CMAKE_CURRENT_LIST_DIR}/example_cases.cmake")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
