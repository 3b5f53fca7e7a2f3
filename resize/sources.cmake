# SPDX-License-Identifier: MIT
# The resize call's sources, by layer. The core is portable and includes no
# system header; the file layer's interface is in file/, and each system's
# implementation of it in a folder of its own.
set(zelvo_resize_core_sources
  resize/core/band_stretch.cpp
  resize/core/bitmap_records.cpp
  resize/core/held_source.cpp
  resize/core/new_size.cpp
  resize/core/source_explanation.cpp
  resize/core/source_geometry.cpp
  resize/core/source_judgement.cpp
  resize/core/source_rows.cpp)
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
