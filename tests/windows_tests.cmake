# SPDX-License-Identifier: MIT
# Windows forms of the export checks: the PE export table with its ordinals
# in place of the ELF symbol table, a host that loads the DLL by path in
# place of dlopen, one that links it through libZelvoResizer.dll.a, and one
# built in the MSVC ABI against ZelvoResizer.lib.
# The constructor and the assignment are named by processor: x64 has one
# calling convention, x86 members are __thiscall.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(zelvo_pe_member_exports
    "2 ??0CZelvoResizer@@QAE@XZ"
    "3 ??4CZelvoResizer@@QAEAAV0@ABV0@@Z")
  set(zelvo_msvc_target i686-pc-windows-msvc)
  # Built as /Gz builds, stdcall the default: the header's ZELVO_CALL keeps
  # the library's functions called as they are, __cdecl.
  set(zelvo_msvc_convention -mrtd)
  set(zelvo_msvc_machine i386)
  set(zelvo_kernel32_definition kernel32-x86.def)
else()
  set(zelvo_pe_member_exports
    "2 ??0CZelvoResizer@@QEAA@XZ"
    "3 ??4CZelvoResizer@@QEAAAEAV0@AEBV0@@Z")
  set(zelvo_msvc_target x86_64-pc-windows-msvc)
  set(zelvo_msvc_convention "")
  set(zelvo_msvc_machine i386:x86-64)
  set(zelvo_kernel32_definition kernel32.def)
endif()
set(zelvo_pe_exports
  "1 BitmapResize"
  ${zelvo_pe_member_exports}
  "4 ?fnZelvoResizer@@YAHXZ"
  "5 ?nZelvoResizer@@3HA")
find_program(ZELVO_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump REQUIRED)
add_test(NAME library.exports_are_exactly_the_interface
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZELVO_OBJDUMP} -DLIBRARY=$<TARGET_FILE:ZelvoResizer>
          "-DEXPECTED=${zelvo_pe_exports}" -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_exports.cmake)

# The path builder as a unit, from its sources: the DLL exports none of it.
add_executable(zelvo_windows_path_tests windows_paths_test.cpp
  "${PROJECT_SOURCE_DIR}/resize/windows/long_path_windows.cpp"
  "${PROJECT_SOURCE_DIR}/resize/windows/temporary_name_windows.cpp")
target_include_directories(zelvo_windows_path_tests PRIVATE "${PROJECT_SOURCE_DIR}/resize")
target_compile_features(zelvo_windows_path_tests PRIVATE cxx_std_17)
target_link_libraries(zelvo_windows_path_tests PRIVATE GTest::gtest_main)
zelvo_set_warnings(zelvo_windows_path_tests)
gtest_discover_tests(zelvo_windows_path_tests DISCOVERY_MODE PRE_TEST)

# The tool's interruptible read of names as a unit, from its sources, in a
# process of its own: an interrupt stays seen for the rest of it.
add_executable(zelvo_interruptible_read_tests interruptible_read_windows_test.cpp
  "${PROJECT_SOURCE_DIR}/tools/windows/interruptible_read_windows.cpp"
  "${PROJECT_SOURCE_DIR}/tools/windows/console_windows.cpp")
target_include_directories(zelvo_interruptible_read_tests PRIVATE "${PROJECT_SOURCE_DIR}/tools")
target_compile_features(zelvo_interruptible_read_tests PRIVATE cxx_std_17)
target_link_libraries(zelvo_interruptible_read_tests PRIVATE GTest::gtest_main)
zelvo_set_warnings(zelvo_interruptible_read_tests)
add_test(NAME tool.interrupt_ends_the_read_of_names COMMAND zelvo_interruptible_read_tests)

# The kept security as a unit, from its sources, with descriptors made by
# the test: Wine's volumes keep no ACLs for the destination tests to read.
add_executable(zelvo_kept_security_tests kept_security_windows_test.cpp
  "${PROJECT_SOURCE_DIR}/resize/windows/kept_security_windows.cpp")
target_include_directories(zelvo_kept_security_tests PRIVATE "${PROJECT_SOURCE_DIR}/resize")
target_compile_features(zelvo_kept_security_tests PRIVATE cxx_std_17)
target_link_libraries(zelvo_kept_security_tests PRIVATE advapi32 GTest::gtest_main)
zelvo_set_warnings(zelvo_kept_security_tests)
gtest_discover_tests(zelvo_kept_security_tests DISCOVERY_MODE PRE_TEST)

# Another program holding a destination open, for the sharing tests.
add_executable(zelvo_file_holder file_holder_windows.cpp)
target_link_options(zelvo_file_holder PRIVATE $<$<BOOL:${MINGW}>:-municode>)
zelvo_set_warnings(zelvo_file_holder)
add_dependencies(zelvo_resize_tests zelvo_file_holder)

add_executable(zelvo_dll_host_tests dll_host_test.cpp)
target_link_libraries(zelvo_dll_host_tests PRIVATE zelvo_test_support GTest::gtest_main)
add_dependencies(zelvo_dll_host_tests ZelvoResizer)
zelvo_set_warnings(zelvo_dll_host_tests)
gtest_discover_tests(zelvo_dll_host_tests DISCOVERY_MODE PRE_TEST)

add_executable(zelvo_dll_import_tests dll_import_test.cpp)
target_link_libraries(zelvo_dll_import_tests PRIVATE zelvo_test_support GTest::gtest_main)
zelvo_set_warnings(zelvo_dll_import_tests)
gtest_discover_tests(zelvo_dll_import_tests DISCOVERY_MODE PRE_TEST)

# The MSVC-ABI host is built by clang and lld-link beside this toolchain,
# without a C runtime or a Windows SDK: kernel32's import library is written
# from the few functions it calls.
find_program(ZELVO_CLANG clang)
find_program(ZELVO_LLD_LINK lld-link)
find_program(ZELVO_LLVM_DLLTOOL llvm-dlltool)
if(ZELVO_CLANG AND ZELVO_LLD_LINK AND ZELVO_LLVM_DLLTOOL)
  set(zelvo_msvc_host_source "${CMAKE_CURRENT_SOURCE_DIR}/msvc_host")
  set(zelvo_msvc_host_build "${CMAKE_CURRENT_BINARY_DIR}/msvc_host")
  # Beside the DLL, where Windows looks for it.
  set(zelvo_msvc_host "${PROJECT_BINARY_DIR}/bin/zelvo_msvc_host.exe")
  # x86 names carry their stdcall decoration (ExitProcess@4), which -k
  # keeps out of the names imported.
  add_custom_command(
    OUTPUT "${zelvo_msvc_host_build}/kernel32.lib"
    COMMAND "${ZELVO_LLVM_DLLTOOL}" -m ${zelvo_msvc_machine} -k
            -d "${zelvo_msvc_host_source}/${zelvo_kernel32_definition}"
            -l "${zelvo_msvc_host_build}/kernel32.lib"
    DEPENDS "${zelvo_msvc_host_source}/${zelvo_kernel32_definition}"
    VERBATIM)
  add_custom_command(
    OUTPUT "${zelvo_msvc_host_build}/msvc_host.obj"
    COMMAND "${ZELVO_CLANG}" --target=${zelvo_msvc_target} -std=c++17 -O2 -ffreestanding
            -nostdlibinc -fno-exceptions -fno-rtti -fno-stack-protector -mno-stack-arg-probe
            ${zelvo_msvc_convention}
            -Wall -Wextra -Wpedantic -Wshadow -Wconversion
            -I "${PROJECT_SOURCE_DIR}/include" -isystem "${zelvo_msvc_host_source}/include"
            -c "${zelvo_msvc_host_source}/msvc_host.cpp" -o "${zelvo_msvc_host_build}/msvc_host.obj"
    DEPENDS "${zelvo_msvc_host_source}/msvc_host.cpp" "${zelvo_msvc_host_source}/include/wchar.h"
            "${PROJECT_SOURCE_DIR}/include/ZelvoResizer.h"
    VERBATIM)
  add_custom_command(
    OUTPUT "${zelvo_msvc_host}"
    COMMAND "${ZELVO_LLD_LINK}" /nologo /nodefaultlib /entry:HostMain /subsystem:console
            "/out:${zelvo_msvc_host}" "${zelvo_msvc_host_build}/msvc_host.obj"
            "${zelvo_msvc_import_library}" "${zelvo_msvc_host_build}/kernel32.lib"
    DEPENDS "${zelvo_msvc_host_build}/msvc_host.obj" "${zelvo_msvc_host_build}/kernel32.lib"
            ZelvoResizer
    VERBATIM)
  add_custom_target(zelvo_msvc_host ALL DEPENDS "${zelvo_msvc_host}")
  # It writes its files in its working folder and removes them.
  file(MAKE_DIRECTORY "${zelvo_msvc_host_build}/work")
  add_test(NAME library.msvc_abi_host
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} "${zelvo_msvc_host}"
    WORKING_DIRECTORY "${zelvo_msvc_host_build}/work")
else()
  message(STATUS "clang, lld-link or llvm-dlltool not found: the MSVC-ABI host is not built")
endif()

if(TARGET zelvo-resize)
  # The Windows tool's decisions as units, from their sources.
  add_executable(zelvo_tool_windows_unit_tests tool_windows_units_test.cpp
    source_hold_windows_test.cpp
    "${PROJECT_SOURCE_DIR}/tools/source_file.cpp"
    "${PROJECT_SOURCE_DIR}/tools/windows/source_file_windows.cpp"
    "${PROJECT_SOURCE_DIR}/tools/file_names.cpp"
    "${PROJECT_SOURCE_DIR}/tools/windows/file_names_windows.cpp"
    "${PROJECT_SOURCE_DIR}/tools/windows/system_path_windows.cpp"
    "${PROJECT_SOURCE_DIR}/tools/batch_guards.cpp"
    "${PROJECT_SOURCE_DIR}/tools/windows/batch_guards_windows.cpp")
  target_include_directories(zelvo_tool_windows_unit_tests PRIVATE "${PROJECT_SOURCE_DIR}/tools"
                                                                   "${PROJECT_SOURCE_DIR}/include")
  target_compile_definitions(zelvo_tool_windows_unit_tests PRIVATE ZELVO_RESIZER_STATIC)
  target_compile_features(zelvo_tool_windows_unit_tests PRIVATE cxx_std_17)
  target_link_libraries(zelvo_tool_windows_unit_tests PRIVATE ${zelvo_tool_path_library}
                                                              GTest::gtest_main)
  zelvo_set_warnings(zelvo_tool_windows_unit_tests)
  gtest_discover_tests(zelvo_tool_windows_unit_tests DISCOVERY_MODE PRE_TEST)

  # A console program that loads user32 or gdi32 is taken for a windowed
  # one, and its console handler no longer gets the logoff and shutdown
  # events.
  add_test(NAME tool.imports_no_window_libraries
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZELVO_OBJDUMP} -DPROGRAM=$<TARGET_FILE:zelvo-resize>
            "-DREFUSED=user32.dll;gdi32.dll" -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_imports.cmake)
endif()
