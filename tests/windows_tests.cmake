# Windows forms of the export checks: the PE export table with its ordinals
# in place of the ELF symbol table, and a host that loads the DLL by path
# in place of dlopen.
set(zelvo_pe_exports
  "1 BitmapResize"
  "2 _ZN13CZelvoResizerC1Ev"
  "3 _ZN13CZelvoResizeraSERKS_"
  "4 _Z14fnZelvoResizerv"
  "5 nZelvoResizer")
find_program(ZELVO_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump objdump REQUIRED)
add_test(NAME library.exports_are_exactly_the_interface
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZELVO_OBJDUMP} -DLIBRARY=$<TARGET_FILE:ZelvoResizer>
          "-DEXPECTED=${zelvo_pe_exports}" -P ${CMAKE_CURRENT_SOURCE_DIR}/check_pe_exports.cmake)

add_executable(zelvo_dll_host_tests dll_host_test.cpp)
target_link_libraries(zelvo_dll_host_tests PRIVATE zelvo_test_support GTest::gtest_main)
add_dependencies(zelvo_dll_host_tests ZelvoResizer)
zelvo_set_warnings(zelvo_dll_host_tests)
gtest_discover_tests(zelvo_dll_host_tests DISCOVERY_MODE PRE_TEST)
