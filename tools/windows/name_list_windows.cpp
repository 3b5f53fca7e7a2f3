// SPDX-License-Identifier: MIT
// Lists of names on Windows, read through the C library's binary streams.
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "file_names.h"
#include "name_list.h"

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
  PathString wide;
  if (!ToPathString(path, &wide)) {
    *why = "the name is not valid UTF-8";
    return false;
  }
  file_ = _wfopen(wide.c_str(), L"rb");
  if (file_ == nullptr) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

long NameListFile::ReadBlock(char *buffer, unsigned size, std::string *why) {
  FILE *file = static_cast<FILE *>(file_);
  const size_t count = std::fread(buffer, 1, size, file);
  if (count == 0 && std::ferror(file)) {
    *why = Interrupted() ? std::string() : std::string("cannot read the list");
    return -1;
  }
  return static_cast<long>(count);
}
void NameListFile::TrimLineEnd(char separator, std::string *name) {
  if (separator == '\n' && !name->empty() && name->back() == '\r') {
    name->pop_back();  // a list written with Windows line ends
  }
}

}  // namespace zelvo_tool
