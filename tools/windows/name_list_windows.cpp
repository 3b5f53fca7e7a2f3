// SPDX-License-Identifier: MIT
// Lists of names on Windows, read through the C library's binary streams.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "name_list.h"
#include "system_reason.h"
#include "windows/interruptible_read_windows.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {

NameListFile::~NameListFile() {
  if (file_ != nullptr && !standardInput_) {
    std::fclose(static_cast<FILE *>(file_));
  }
}

bool NameListFile::Open(const std::string &path, std::string *why) {
  label_ = path == "-" ? std::string("standard input") : path;
  if (path == "-") {
    standardInput_ = true;
    _setmode(_fileno(stdin), _O_BINARY);
    file_ = stdin;
    return true;
  }
  std::wstring systemPath;
  if (!ToSystemPath(path, &systemPath, why)) {
    return false;
  }
  file_ = _wfopen(systemPath.c_str(), L"rb");
  if (file_ == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

bool NameListFile::OpenAgain(const NameListFile &list, std::string *why) {
  return Open(list.label_, why);
}

bool NameListFile::CanBeReadAgain() const {
  // A file on a disk, not a pipe or a console.
  return file_ != nullptr && !standardInput_ &&
         GetFileType(reinterpret_cast<HANDLE>(
             _get_osfhandle(_fileno(static_cast<FILE *>(file_))))) == FILE_TYPE_DISK;
}

// What is there, as read(2) gives it: fread would wait for a whole block,
// so names from a pipe that come slowly would wait for the ones after them.
// An interrupt ends a read that waits (a pipe whose writer is silent).
long NameListFile::ReadBlock(char *buffer, unsigned size, std::string *why) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(static_cast<FILE *>(file_))));
  DWORD got = 0;
  if (ReadNamesBlock(file, buffer, size, &got)) {
    return static_cast<long>(got);
  }
  const DWORD error = GetLastError();
  // The end of a pipe whose writer has gone.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
    return 0;
  }
  *why = error == ERROR_OPERATION_ABORTED && Interrupted() ? std::string()
                                                           : DescribeSystemError(error);
  return -1;
}

void NameListFile::TrimLineEnd(char separator, std::string *name) {
  if (separator == '\n' && !name->empty() && name->back() == '\r') {
    name->pop_back();  // a list written with Windows line ends
  }
}

}  // namespace zelvo_tool
