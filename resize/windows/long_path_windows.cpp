// SPDX-License-Identifier: MIT
// GetFullPathNameW is read once per path, at the start of a call: the current
// folder belongs to the whole process, and a host's other threads (a file
// dialog) may change it at any moment.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

#include "windows/long_path_windows.h"

namespace zelvo {

namespace {

bool StartsWith(const std::wstring &text, const wchar_t *prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

bool FinalPathNamed(HANDLE file, DWORD volumeForm, std::wstring *path) {
  std::wstring name(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(file, &name[0], static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | volumeForm);
    if (length == 0) {
      return false;
    }
    if (length < name.size()) {
      name.resize(length);
      *path = name;
      return true;
    }
    name.assign(length, L'\0');
  }
  return false;
}

}  // namespace

bool FinalPathOfHandle(void *file, std::wstring *path) {
  return FinalPathNamed(file, VOLUME_NAME_DOS, path) ||
         FinalPathNamed(file, VOLUME_NAME_GUID, path);
}

std::wstring ExtendedLengthForm(const std::wstring &absolute) {
  if (StartsWith(absolute, L"\\\\?\\") || InDeviceNamespace(absolute)) {
    return absolute;
  }
  if (StartsWith(absolute, L"\\\\")) {
    return L"\\\\?\\UNC\\" + absolute.substr(2);
  }
  return L"\\\\?\\" + absolute;
}

bool InDeviceNamespace(const std::wstring &absolute) {
  return StartsWith(absolute, L"\\\\.\\");
}

bool NamesDevice(const std::wstring &absolute) {
  if (!InDeviceNamespace(absolute)) {
    return false;
  }
  const std::wstring rest = absolute.substr(4);
  return rest.find_first_of(L"\\/") == std::wstring::npos ||
         (rest.size() >= 5 &&
          CompareStringOrdinal(rest.c_str(), 5, L"pipe\\", 5, TRUE) == CSTR_EQUAL);
}

size_t LastComponentStart(const std::wstring &absolute) {
  const size_t separator = absolute.find_last_of(L"\\/");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

bool NamesDataStream(const std::wstring &absolute) {
  return absolute.find(L':', LastComponentStart(absolute)) != std::wstring::npos;
}

bool ToAbsoluteWindowsPath(const std::wstring &path, std::wstring *absolute) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // Such a path is already the system's own form, which GetFullPathNameW
  // would not change in any way that matters.
  if (StartsWith(path, L"\\\\?\\")) {
    *absolute = path;
    return true;
  }
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0) {
      return false;
    }
    if (length < full.size()) {
      full.resize(length);
      *absolute = full.size() + kTemporaryNameGrowth >= MAX_PATH ? ExtendedLengthForm(full) : full;
      return true;
    }
    // Too small: length is the size needed, its NUL included.
    full.assign(length, L'\0');
  }
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

}  // namespace zelvo
