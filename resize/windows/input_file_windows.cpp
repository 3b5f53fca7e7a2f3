// SPDX-License-Identifier: MIT
// Windows implementation of the source side of the platform file layer, on
// the wide-character calls only. windows.h stays in this file: its GDI
// macros (BI_RGB and friends) would collide with the bitmap records.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

#include "file/input_file.h"
#include "windows/destination_rules_windows.h"
#include "windows/long_path_windows.h"

namespace zelvo {

namespace {

// Larger reads are split: one ReadFile moves a DWORD.
constexpr size_t kMaxTransfer = size_t{1} << 30;
HANDLE Handle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

InputFile::~InputFile() {
  Close();
}

bool InputFile::Open(const NativePath &path) {
  Close();
  // Others may read, write, rename or delete it meanwhile, as with POSIX
  // files; the length is checked again after the last read. A folder does not open
  // without backup semantics, which are not asked for. Serial and parallel
  // ports are opened for exclusive access, as their documentation requires.
  const bool port = InDeviceNamespace(path) && IsCommunicationsPortName(path.substr(4));
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  port ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = LastSystemError();
    return false;
  }
  seekable_ = GetFileType(file) == FILE_TYPE_DISK;
  length_ = 0;
  LARGE_INTEGER size{};
  if (seekable_ && GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    length_ = static_cast<uint64_t>(size.QuadPart);
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  position_ = 0;
  return true;
}

void InputFile::Close() {
  if (handle_ != -1) {
    CloseHandle(Handle(handle_));
    handle_ = -1;
  }
}

// Windows has no call that starts reading part of a file ahead without
// reading it into a buffer; its cache manager reads ahead of reads in order
// on its own.
bool InputFile::WillNeed(uint64_t, uint64_t) {
  return false;
}

int64_t InputFile::ReadSome(uint8_t *buffer, size_t size, uint64_t offset) {
  const DWORD asked = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
  DWORD got = 0;
  // On a handle opened for synchronous reads, an OVERLAPPED with an offset
  // is a positional read.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (!ReadFile(Handle(handle_), buffer, asked, &got, seekable_ ? &at : nullptr)) {
    const DWORD error = GetLastError();
    // The end of a file or of a pipe whose writer has gone.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
      return 0;
    }
    error_ = error;
    return -1;
  }
  return got;
}

bool InputFile::LengthNow(uint64_t *length) const {
  LARGE_INTEGER size{};
  if (!seekable_ || handle_ == -1 || !GetFileSizeEx(Handle(handle_), &size) || size.QuadPart < 0) {
    return false;
  }
  *length = static_cast<uint64_t>(size.QuadPart);
  return true;
}

}  // namespace zelvo
