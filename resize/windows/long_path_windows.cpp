// SPDX-License-Identifier: MIT
// The current folder is read once per call, at its start, and both paths
// are resolved against that reading: the current folder belongs to the
// whole process, and a host's other threads (a file dialog) may change it
// at any moment.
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

bool IsSeparator(wchar_t unit) {
  return unit == L'\\' || unit == L'/';
}

bool IsAsciiLetter(wchar_t unit) {
  return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z');
}

wchar_t AsciiUpper(wchar_t unit) {
  return unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - L'a' + L'A') : unit;
}

// GetFullPathNameW's answer for path.
bool FullPathName(const std::wstring &path, std::wstring *absolute) {
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0) {
      return false;
    }
    if (length < full.size()) {
      full.resize(length);
      *absolute = full;
      return true;
    }
    // Too small: length is the size needed, its NUL included.
    full.assign(length, L'\0');
  }
  SetLastError(ERROR_FILENAME_EXCED_RANGE);
  return false;
}

// The root of a folder in the \\?\ form that has no plain form: a volume
// mounted without a drive letter (\\?\Volume{GUID}\), or another of the
// system's own names (\\?\GLOBALROOT\...). Empty for \\?\C:\ and
// \\?\UNC\, which become C:\ and \\server\share.
std::wstring ExtendedOnlyRoot(const std::wstring &folder) {
  if (!StartsWith(folder, L"\\\\?\\") || StartsWith(folder, L"\\\\?\\UNC\\")) {
    return std::wstring();
  }
  if (folder.size() >= 6 && IsAsciiLetter(folder[4]) && folder[5] == L':') {
    return std::wstring();
  }
  const size_t end = folder.find(L'\\', 4);
  return end == std::wstring::npos ? folder + L"\\" : folder.substr(0, end + 1);
}

// The folder in the form in which "..", "." and repeated separators are
// resolved: without a \\?\ prefix.
std::wstring PlainFolder(const std::wstring &folder) {
  if (StartsWith(folder, L"\\\\?\\UNC\\")) {
    return L"\\\\" + folder.substr(8);
  }
  return StartsWith(folder, L"\\\\?\\") ? folder.substr(4) : folder;
}

// The drive ("C:") or share ("\\server\share") a plain folder is on.
std::wstring RootOf(const std::wstring &plain) {
  if (plain.size() >= 2 && plain[1] == L':') {
    return plain.substr(0, 2);
  }
  const size_t serverEnd = plain.find_first_of(L"\\/", 2);
  const size_t shareEnd =
      serverEnd == std::wstring::npos ? serverEnd : plain.find_first_of(L"\\/", serverEnd + 1);
  return shareEnd == std::wstring::npos ? plain : plain.substr(0, shareEnd);
}

std::wstring Joined(const std::wstring &folder, const std::wstring &rest) {
  return !folder.empty() && IsSeparator(folder.back()) ? folder + rest : folder + L"\\" + rest;
}

// What GetFullPathNameW is given for path: path itself when no current
// folder of the process enters into it, else path placed in folder. Empty
// when it needs a folder and there is none.
std::wstring PlacedIn(const std::wstring &path, const std::wstring &folder) {
  const std::wstring plain = PlainFolder(folder);
  switch (FormOf(path)) {
    case WindowsPathForm::kRooted:
      return plain.empty() ? std::wstring() : RootOf(plain) + path;
    case WindowsPathForm::kDriveRelative:
      if (plain.size() >= 2 && plain[1] == L':' && AsciiUpper(plain[0]) == AsciiUpper(path[0])) {
        return Joined(plain, path.substr(2));
      }
      return path;
    case WindowsPathForm::kRelative:
      return plain.empty() ? std::wstring() : Joined(plain, path);
    case WindowsPathForm::kFull:
    case WindowsPathForm::kExtended:
      break;
  }
  return path;
}

// path (relative or rooted) resolved in folder, whose root has no plain
// form: a drive's root stands in for it while GetFullPathNameW resolves
// the rest, as it does a full path, by its text alone and never above the
// root. The result stays in the \\?\ form, the only one such a root has.
bool ResolvedBelowExtendedRoot(const std::wstring &path, const std::wstring &folder,
                               const std::wstring &root, std::wstring *absolute) {
  const std::wstring standIn = L"C:\\";
  const std::wstring below = folder.size() > root.size() ? folder.substr(root.size()) : L"";
  const std::wstring placed = FormOf(path) == WindowsPathForm::kRooted
                                  ? standIn + path.substr(1)
                                  : Joined(standIn + below, path);
  std::wstring full;
  if (!FullPathName(placed, &full)) {
    return false;
  }
  // A device's name (NUL, COM1) where the system still takes it as one.
  *absolute = StartsWith(full, standIn.c_str()) ? root + full.substr(standIn.size()) : full;
  return true;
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

bool CurrentFolder(std::wstring *folder) {
  std::wstring current(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(current.size()), &current[0]);
    if (length == 0) {
      return false;
    }
    if (length < current.size()) {
      current.resize(length);
      *folder = current;
      return true;
    }
    // Too small: length is the size needed, its NUL included.
    current.assign(length, L'\0');
  }
  return false;
}

WindowsPathForm FormOf(const std::wstring &path) {
  if (StartsWith(path, L"\\\\?\\")) {
    return WindowsPathForm::kExtended;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    return WindowsPathForm::kFull;
  }
  if (!path.empty() && IsSeparator(path[0])) {
    return WindowsPathForm::kRooted;
  }
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == L':') {
    return path.size() >= 3 && IsSeparator(path[2]) ? WindowsPathForm::kFull
                                                    : WindowsPathForm::kDriveRelative;
  }
  return WindowsPathForm::kRelative;
}

bool ToAbsoluteWindowsPathIn(const std::wstring &path, const std::wstring &folder,
                             std::wstring *absolute) {
  if (path.empty() || path.find(L'\0') != std::wstring::npos) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // Such a path is already the system's own form, which GetFullPathNameW
  // would not change in any way that matters.
  if (FormOf(path) == WindowsPathForm::kExtended) {
    *absolute = path;
    return true;
  }
  std::wstring full;
  // A device's name alone (NUL, com1.txt) names the device, wherever the
  // current folder is; the folder given is not asked about it.
  if (FormOf(path) == WindowsPathForm::kRelative &&
      path.find_first_of(L"\\/") == std::wstring::npos && FullPathName(path, &full) &&
      InDeviceNamespace(full)) {
    *absolute = full;
    return true;
  }
  const std::wstring extendedRoot = ExtendedOnlyRoot(folder);
  if (!extendedRoot.empty() &&
      (FormOf(path) == WindowsPathForm::kRelative || FormOf(path) == WindowsPathForm::kRooted)) {
    return ResolvedBelowExtendedRoot(path, folder, extendedRoot, absolute);
  }
  const std::wstring placed = PlacedIn(path, folder);
  if (placed.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);  // relative, with no current folder to be in
    return false;
  }
  if (!FullPathName(placed, &full)) {
    return false;
  }
  *absolute = full.size() + kTemporaryNameGrowth >= MAX_PATH ? ExtendedLengthForm(full) : full;
  return true;
}

bool ToAbsoluteWindowsPath(const std::wstring &path, std::wstring *absolute) {
  std::wstring folder;
  return ToAbsoluteWindowsPathIn(path, CurrentFolder(&folder) ? folder : std::wstring(), absolute);
}

}  // namespace zelvo
