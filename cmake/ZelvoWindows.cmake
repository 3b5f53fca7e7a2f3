# ZelvoResizer.dll: the export table comes from the module-definition file
# alone, which fixes the ordinals; the GCC runtimes are linked in, so the
# DLL needs nothing but system DLLs.
target_sources(ZelvoResizer PRIVATE "${PROJECT_SOURCE_DIR}/library/dll_main.cpp")
set(zelvo_module_definition "${PROJECT_SOURCE_DIR}/library/ZelvoResizer.def")
if(MINGW)
  target_link_options(ZelvoResizer PRIVATE "${zelvo_module_definition}" -static
                      -Wl,--no-insert-timestamp)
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
    OUTPUT_QUIET ERROR_QUIET)
  # wineboot leaves work to its children; wait until the prefix is done.
  find_program(ZELVO_WINESERVER wineserver)
  if(ZELVO_WINESERVER)
    execute_process(COMMAND env "WINEPREFIX=${ZELVO_WINEPREFIX}" "${ZELVO_WINESERVER}" -w
      OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
