// Windows implementation of the source side of the platform file layer, on
// the wide-character calls only. windows.h stays in this file: its GDI
// macros (BI_RGB and friends) would collide with the bitmap records.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

#include "platform_file.h"

namespace zelvo {

namespace {

// Larger transfers are split: one ReadFile or WriteFile moves a DWORD.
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
  // files; the loader notices a file that changed.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  return true;
}

void InputFile::Close() {
  if (handle_ != -1) {
    CloseHandle(Handle(handle_));
    handle_ = -1;
  }
}

ReadStatus InputFile::ReadExact(uint8_t *buffer, size_t size) {
  while (size > 0) {
    const DWORD asked = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), buffer, asked, &got, nullptr)) {
      return GetLastError() == ERROR_BROKEN_PIPE ? ReadStatus::kEndOfFile : ReadStatus::kError;
    }
    if (got == 0) {
      return ReadStatus::kEndOfFile;
    }
    buffer += got;
    size -= got;
  }
  return ReadStatus::kOk;
}

ZeroedBuffer::~ZeroedBuffer() {
  if (data_ != nullptr) {
    VirtualFree(data_, 0, MEM_RELEASE);
  }
}

bool ZeroedBuffer::Allocate(uint64_t size) {
  if (size == 0 || size > SIZE_MAX) {
    return size == 0;
  }
  void *memory =
      VirtualAlloc(nullptr, static_cast<size_t>(size), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (memory == nullptr) {
    return false;
  }
  data_ = static_cast<uint8_t *>(memory);
  size_ = static_cast<size_t>(size);
  return true;
}

FileBytes::~FileBytes() = default;

// Read, never mapped: a mapped file cannot be replaced while the mapping
// lives, and the destination may be this very file.
LoadStatus FileBytes::Load(InputFile &file, uint64_t length) {
  const HANDLE handle = Handle(file.handle_);
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
      return LoadStatus::kError;
    }
    if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) < length) {
      return LoadStatus::kTooShort;
    }
  }
  if (length == 0) {
    return LoadStatus::kOk;
  }
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return LoadStream(file, length);
  }
  return LoadSized(file, length);
}

}  // namespace zelvo
