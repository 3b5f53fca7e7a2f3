// SPDX-License-Identifier: MIT
// Windows implementation of the spill file. Windows has no nameless file:
// it is made in the temporary folder under a fresh name, shared with
// nobody, marked temporary (kept in memory while memory allows) and deleted
// on close, which the system does for a process that dies too.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <new>
#include <string>

#include "file/spill_file.h"
#include "windows/temporary_name_windows.h"

namespace zelvo {

namespace {

// Larger transfers are split: one ReadFile or WriteFile moves a DWORD.
constexpr size_t kMaxTransfer = size_t{1} << 30;
constexpr int kNameAttempts = 100;

HANDLE Handle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// The temporary folder, with its closing backslash; false when the
// system gives none.
bool TemporaryFolder(std::wstring *folder) {
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, path);
  if (length == 0 || length > MAX_PATH) {
    return false;
  }
  folder->assign(path, length);
  return true;
}

HANDLE CreateSpill(const std::wstring &folder) {
  static std::atomic<unsigned long> counter{0};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring path =
        TemporaryPathBeside(folder + L"zelvo-spill", GetCurrentProcessId(),
                            counter.fetch_add(1, std::memory_order_relaxed), GetTickCount64());
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

SpillFile::~SpillFile() {
  if (handle_ != -1) {
    CloseHandle(Handle(handle_));
  }
}

bool SpillFile::Create() {
  try {
    std::wstring folder;
    if (!TemporaryFolder(&folder)) {
      error_ = GetLastError();
      return false;
    }
    const HANDLE file = CreateSpill(folder);
    if (file == INVALID_HANDLE_VALUE) {
      error_ = GetLastError();
      return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
  } catch (const std::bad_alloc &) {
    error_ = SystemErrorOf(FoundError::kNoMemory);
    return false;
  }
}

bool SpillFile::Append(const uint8_t *data, size_t size) {
  while (size > 0) {
    const DWORD asked = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    OVERLAPPED at = At(size_);
    DWORD written = 0;
    if (!WriteFile(Handle(handle_), data, asked, &written, &at)) {
      error_ = GetLastError();
      return false;
    }
    if (written == 0) {
      error_ = SystemErrorOf(FoundError::kWriteLost);
      return false;
    }
    data += written;
    size -= written;
    size_ += written;
  }
  return true;
}

ReadStatus SpillFile::ReadAt(uint64_t offset, uint8_t *buffer, size_t size) {
  while (size > 0) {
    if (offset >= size_) {
      return ReadStatus::kEndOfFile;
    }
    const DWORD asked = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    OVERLAPPED at = At(offset);
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), buffer, asked, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) {
        return ReadStatus::kEndOfFile;
      }
      error_ = error;
      return ReadStatus::kError;
    }
    if (got == 0) {
      return ReadStatus::kEndOfFile;
    }
    buffer += got;
    size -= got;
    offset += got;
  }
  return ReadStatus::kOk;
}

}  // namespace zelvo
