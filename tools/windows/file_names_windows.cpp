// SPDX-License-Identifier: MIT
// File names on Windows: either slash separates, a drive's colon ends the
// folder part too, and names that differ only in case are one file.
#include <windows.h>

#include <memory>

#include "../resize/file/unicode.h"
#include "file_names.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {

const char kPathSeparator[] = "\\";

bool ToPathString(const std::string &name, PathString *out) {
  // Valid UTF-8 alone: then no byte is carried as a lone surrogate, which
  // would name another file here.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(name.data());
  const unsigned char *end = p + name.size();
  for (size_t length = 0; p < end; p += length) {
    zelvo::DecodeUtf8(p, end, &length);
    if (length == 0) {
      return false;
    }
  }
  out->clear();
  return zelvo::AppendFileNameAsUtf16(name.data(), name.size(), out);
}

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
struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};

DWORD Attributes(const std::string &path) {
  std::wstring systemPath;
  std::string why;
  if (!ToSystemPath(path, &systemPath, &why)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(systemPath.c_str());
}

// The volume serial number and file index of what path names; false when
// it cannot be opened even for its attributes.
bool FileIdentity(const std::string &path, BY_HANDLE_FILE_INFORMATION *information) {
  std::wstring systemPath;
  std::string why;
  if (!ToSystemPath(path, &systemPath, &why)) {
    return false;
  }
  const HANDLE handle = CreateFileW(systemPath.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  std::unique_ptr<void, HandleCloser> owned(handle);
  return GetFileInformationByHandle(handle, information) != 0;
}
}  // namespace

bool SameFile(const std::string &a, const std::string &b) {
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return FileIdentity(a, &first) && FileIdentity(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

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

bool ReadFileStart(const std::string &path, size_t count, std::vector<uint8_t> *bytes,
                   uint64_t *length) {
  std::wstring systemPath;
  std::string why;
  if (!ToSystemPath(path, &systemPath, &why)) {
    return false;
  }
  const HANDLE file = CreateFileW(systemPath.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::unique_ptr<void, HandleCloser> owner(file);
  LARGE_INTEGER size;
  bool read = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0;
  bytes->assign(count, 0);
  DWORD got = 0;
  read = read && ReadFile(file, bytes->data(), static_cast<DWORD>(count), &got, nullptr) != 0;
  if (!read) {
    return false;
  }
  *length = static_cast<uint64_t>(size.QuadPart);
  bytes->resize(got);
  return true;
}

}  // namespace zelvo_tool
