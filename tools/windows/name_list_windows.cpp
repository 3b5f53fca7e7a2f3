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
long NameListFile::ReadBlock(char *buffer, unsigned size, std::string *why) {
  const int count = _read(_fileno(static_cast<FILE *>(file_)), buffer, size);
  if (count < 0) {
    *why = Interrupted() ? std::string() : std::string("cannot read the list");
    return -1;
  }
  return count;
}

void NameListFile::TrimLineEnd(char separator, std::string *name) {
  if (separator == '\n' && !name->empty() && name->back() == '\r') {
    name->pop_back();  // a list written with Windows line ends
  }
}

}  // namespace zelvo_tool
