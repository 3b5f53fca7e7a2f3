// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "windows/rename_by_handle_windows.h"

#include "windows/destination_rules_windows.h"

namespace zelvo {

namespace {

// Declared by SDKs for Windows 10 1607 and later only.
constexpr FILE_INFO_BY_HANDLE_CLASS kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kReplaceIfExists = 0x1;
constexpr DWORD kPosixSemantics = 0x2;

// ERROR_SUCCESS or the error, taken before the record is freed.
DWORD SetRenameInformation(HANDLE file, const std::wstring &target,
                           FILE_INFO_BY_HANDLE_CLASS informationClass) {
  const size_t nameBytes = target.size() * sizeof(wchar_t);
  size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t);
  bytes = bytes < sizeof(FILE_RENAME_INFO) ? sizeof(FILE_RENAME_INFO) : bytes;
  // Zeroed, which also ends the name with a NUL; 8-byte units keep the
  // HANDLE inside aligned.
  std::vector<uint64_t> storage((bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t), 0);
  FILE_RENAME_INFO *rename = reinterpret_cast<FILE_RENAME_INFO *>(storage.data());
  // The record starts with a union: ReplaceIfExists (a BOOLEAN) for
  // FileRenameInfo, Flags (a DWORD) for the extended class. Older headers
  // declare the BOOLEAN alone; on this little-endian system the DWORD's
  // first byte is the BOOLEAN either way.
  const DWORD flags =
      informationClass == kRenameInfoEx ? kReplaceIfExists | kPosixSemantics : kReplaceIfExists;
  std::memcpy(storage.data(), &flags, sizeof flags);
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(nameBytes);
  target.copy(rename->FileName, target.size());
  if (!SetFileInformationByHandle(file, informationClass, rename, static_cast<DWORD>(bytes))) {
    return GetLastError();
  }
  return ERROR_SUCCESS;
}

}  // namespace

unsigned long RenameByHandle(HANDLE file, const std::wstring &target, bool *posix) {
  if (*posix) {
    const DWORD error = SetRenameInformation(file, target, kRenameInfoEx);
    if (error == ERROR_SUCCESS || !PosixRenameFailureTriesPlain(error)) {
      return error;
    }
    *posix = !IsRenameFormUnsupported(error);
  }
  return SetRenameInformation(file, target, FileRenameInfo);
}

}  // namespace zelvo
