# SPDX-License-Identifier: MIT
# ZelvoResizer.dll: the export table comes from the module-definition file
# alone, which fixes the ordinals and gives the sample exports the names of
# the Windows compiler's ABI on the processor built for; the GCC runtimes
# are linked in, so the DLL needs nothing but system DLLs.
target_sources(ZelvoResizer PRIVATE "${PROJECT_SOURCE_DIR}/library/dll_main.cpp"
                                    "${PROJECT_SOURCE_DIR}/library/msvc_abi_exports.cpp")
# A replaced file's security is read, checked and given to the new file
# through advapi32.
target_link_libraries(ZelvoResizer PRIVATE advapi32)
# The definitions by processor: the file for link.exe-style names and the
# one for mingw-w64's import library, and the machine dlltool writes for.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(zelvo_def_suffix "")
  set(zelvo_dlltool_machine i386:x86-64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86|X86)$")
  set(zelvo_def_suffix "-x86")
  set(zelvo_dlltool_machine i386)
else()
  message(FATAL_ERROR "library/ holds module-definition files for x64 and x86 only; "
                      "another processor needs its own (see docs/windows.md)")
endif()
set(zelvo_module_definition "${PROJECT_SOURCE_DIR}/library/ZelvoResizer${zelvo_def_suffix}.def")
if(MINGW)
  target_link_options(ZelvoResizer PRIVATE "${zelvo_module_definition}" -static
                      -Wl,--no-insert-timestamp)
  # Two import libraries beside the DLL. The one ld writes would name the
  # sample exports as the DLL does, which no g++ program asks for: dlltool
  # writes libZelvoResizer.dll.a again from the mingw-w64 definition, which
  # maps the Itanium names to those. ZelvoResizer.lib, for link.exe, lld-link
  # and clang-cl, comes from the DLL's own definition; llvm-dlltool writes
  # it in their short import form, and GNU dlltool's long form, read by the
  # same linkers, stands in when LLVM is not installed.
  find_program(ZELVO_DLLTOOL NAMES ${CMAKE_DLLTOOL} dlltool REQUIRED)
  find_program(ZELVO_LLVM_DLLTOOL llvm-dlltool)
  set(zelvo_mingw_definition
      "${PROJECT_SOURCE_DIR}/library/ZelvoResizer-mingw${zelvo_def_suffix}.def")
  set(zelvo_msvc_import_library "$<TARGET_LINKER_FILE_DIR:ZelvoResizer>/ZelvoResizer.lib")
  set(zelvo_msvc_dlltool "${ZELVO_DLLTOOL}")
  if(ZELVO_LLVM_DLLTOOL)
    set(zelvo_msvc_dlltool "${ZELVO_LLVM_DLLTOOL}")
  endif()
  add_custom_command(TARGET ZelvoResizer POST_BUILD
    COMMAND "${ZELVO_DLLTOOL}" -m ${zelvo_dlltool_machine} -d "${zelvo_mingw_definition}"
            -l "$<TARGET_LINKER_FILE:ZelvoResizer>"
    COMMAND "${zelvo_msvc_dlltool}" -m ${zelvo_dlltool_machine} -d "${zelvo_module_definition}"
            -l "${zelvo_msvc_import_library}"
    VERBATIM)
  set_property(TARGET ZelvoResizer APPEND PROPERTY LINK_DEPENDS "${zelvo_mingw_definition}")
  install(FILES "${zelvo_msvc_import_library}" DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT Development)
else()
  target_sources(ZelvoResizer PRIVATE "${zelvo_module_definition}")
endif()
set_property(TARGET ZelvoResizer APPEND PROPERTY LINK_DEPENDS "${zelvo_module_definition}")
# Windows finds a DLL beside the program that loads it: keep the library,
# the tool and the tests in one folder.
set_target_properties(ZelvoResizer PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY
                                                        "${PROJECT_BINARY_DIR}/bin")
if(NOT CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endif()

# A fresh Wine prefix prints its set-up to the first program's output, which
# would spoil test discovery; make it once, here.
if(CMAKE_CROSSCOMPILING AND ZELVO_WINEPREFIX AND NOT EXISTS "${ZELVO_WINEPREFIX}/system.reg")
  message(STATUS "Setting up the Wine prefix ${ZELVO_WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
    OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE zelvo_wineboot_failed)
  # wineboot leaves work to its children; wait until the prefix is done.
  find_program(ZELVO_WINESERVER wineserver)
  if(ZELVO_WINESERVER)
    execute_process(COMMAND env "WINEPREFIX=${ZELVO_WINEPREFIX}" "${ZELVO_WINESERVER}" -w
      OUTPUT_QUIET ERROR_QUIET)
  endif()
  # A prefix left half made would fail tests one by one later; stop here.
  if(zelvo_wineboot_failed OR NOT EXISTS "${ZELVO_WINEPREFIX}/system.reg")
    file(REMOVE_RECURSE "${ZELVO_WINEPREFIX}")
    message(FATAL_ERROR "wineboot could not make the Wine prefix ${ZELVO_WINEPREFIX} "
                        "(${zelvo_wineboot_failed})")
  endif()
endif()
