// SPDX-License-Identifier: MIT
// File names on Windows: either slash separates, a drive's colon ends the
// folder part too, and names that differ only in case are one file.
#include <windows.h>

#include "file_names.h"

namespace zelvo_tool {

const char kPathSeparator[] = "\\";

bool IsPathSeparator(char c) {
  return c == '/' || c == '\\';
}

bool EndsFolderPart(char c) {
  return IsPathSeparator(c) || c == ':';
}

std::string CollisionKey(const std::string &name) {
  PathString wide;
  if (!ToPathString(name, &wide)) {
    return name;
  }
  CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  return std::string(reinterpret_cast<const char *>(wide.data()), wide.size() * sizeof(wchar_t));
}

namespace {
DWORD Attributes(const std::string &path) {
  PathString wide;
  if (!ToPathString(path, &wide)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(wide.c_str());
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
  PathString wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!ToPathString(path, &wide) ||
      !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace zelvo_tool
