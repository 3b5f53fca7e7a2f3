// SPDX-License-Identifier: MIT
// File names on Windows: either slash separates, a drive's colon ends the
// folder part too, and names that differ only in case are one file.
#include <windows.h>

#include "file_names.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {

const char kPathSeparator[] = "\\";

bool IsPathSeparator(char c) {
  return c == '/' || c == '\\';
}

bool EndsFolderPart(char c) {
  return IsPathSeparator(c) || c == ':';
}

// Upper case by the invariant locale, through kernel32: CharUpperBuffW
// would load user32, and a console program that loads it no longer gets
// the logoff and shutdown events (see console_windows.cpp).
std::string CollisionKey(const std::string &name) {
  PathString wide;
  if (!ToPathString(name, &wide) || wide.empty()) {
    return name;
  }
  const int length = static_cast<int>(wide.size());
  PathString upper(wide.size(), L'\0');
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), length, &upper[0], length,
                    nullptr, nullptr, 0) != length) {
    upper = wide;
  }
  return std::string(reinterpret_cast<const char *>(upper.data()), upper.size() * sizeof(wchar_t));
}

namespace {
DWORD Attributes(const std::string &path) {
  std::wstring systemPath;
  std::string why;
  if (!ToSystemPath(path, &systemPath, &why)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(systemPath.c_str());
}
}  // namespace

bool PathExists(const std::string &path) {
  return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string &path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

uint64_t FileSize(const std::string &path) {
  std::wstring systemPath;
  std::string why;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!ToSystemPath(path, &systemPath, &why) ||
      !GetFileAttributesExW(systemPath.c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace zelvo_tool
