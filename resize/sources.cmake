# SPDX-License-Identifier: MIT
# The resize call's sources, by layer. The core is portable and includes no
# system header; the file layer's interface is in file/, and each system's
# implementation of it in a folder of its own.
set(zelvo_resize_core_sources
  resize/core/aligned_writer.cpp
  resize/core/band_stretch.cpp
  resize/core/bitmap_records.cpp
  resize/core/gathered_rows.cpp
  resize/core/held_source.cpp
  resize/core/new_size.cpp
  resize/core/source_explanation.cpp
  resize/core/source_geometry.cpp
  resize/core/source_judgement.cpp
  resize/core/source_rows.cpp
  resize/core/stretch_kernel.cpp)
# The stretch's kernels for the CPU family built for, each family in a
# folder of its own; every other CPU has the portable loop alone.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" zelvo_processor)
set(zelvo_neon_sources "")
if(zelvo_processor MATCHES "^(x86_64|amd64|x64|i[3-6]86|x86)$")
  set(zelvo_resize_cpu_sources
    resize/x86/stretch_avx2.cpp
    resize/x86/stretch_doubling_avx2.cpp
    resize/x86/stretch_doubling_ssse3.cpp
    resize/x86/stretch_ssse3.cpp
    resize/x86/stretch_x86.cpp)
elseif(zelvo_processor MATCHES "^(aarch64|arm64|arm)")
  set(zelvo_resize_cpu_sources
    resize/arm/stretch_arm.cpp
    resize/arm/stretch_doubling_neon.cpp
    resize/arm/stretch_neon.cpp)
  if(NOT zelvo_processor MATCHES "^(aarch64|arm64)")
    # 32-bit ARM: only the NEON kernels' own files are built for NEON.
    set(zelvo_neon_sources resize/arm/stretch_doubling_neon.cpp resize/arm/stretch_neon.cpp)
  endif()
else()
  set(zelvo_resize_cpu_sources resize/core/stretch_portable_cpu.cpp)
endif()
list(APPEND zelvo_resize_core_sources ${zelvo_resize_cpu_sources})
# Gives a target that builds the sources above their files' own options.
function(zelvo_set_cpu_source_options target)
  foreach(source IN LISTS zelvo_neon_sources)
    set_source_files_properties("${PROJECT_SOURCE_DIR}/${source}" TARGET_DIRECTORY ${target}
                                PROPERTIES COMPILE_OPTIONS "-mfpu=neon")
  endforeach()
endfunction()
set(zelvo_resize_file_sources
  resize/file/input_file.cpp
  resize/file/native_path.cpp)
set(zelvo_resize_linux_sources
  resize/linux/destination_file_linux.cpp
  resize/linux/destination_resolve_linux.cpp
  resize/linux/input_file_linux.cpp
  resize/linux/kept_attributes_linux.cpp
  resize/linux/named_descriptors_linux.cpp
  resize/linux/spill_file_linux.cpp
  resize/linux/system_error_linux.cpp
  resize/linux/write_signal_guard_linux.cpp)
set(zelvo_resize_windows_sources
  resize/windows/destination_file_windows.cpp
  resize/windows/input_file_windows.cpp
  resize/windows/kept_security_windows.cpp
  resize/windows/long_path_windows.cpp
  resize/windows/named_descriptors_windows.cpp
  resize/windows/rename_by_handle_windows.cpp
  resize/windows/sharing_retry_windows.cpp
  resize/windows/spill_file_windows.cpp
  resize/windows/system_error_windows.cpp
  resize/windows/temporary_name_windows.cpp)
# Everything but the entry point: the internal static library zelvo_core.
set(zelvo_resize_internal_sources
  ${zelvo_resize_core_sources}
  ${zelvo_resize_file_sources}
  ${zelvo_resize_${zelvo_file_system}_sources})
set(zelvo_resize_sources
  resize/core/bitmap_resize.cpp
  ${zelvo_resize_internal_sources})
