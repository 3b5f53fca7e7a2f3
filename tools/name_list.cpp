// SPDX-License-Identifier: MIT
#include "name_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console.h"
#include "file_names.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelvo_tool {

NameListFile::NameListFile(NameListFile &&other) noexcept
    : label_(std::move(other.label_)), standardInput_(other.standardInput_) {
#if defined(_WIN32)
  file_ = other.file_;
  other.file_ = nullptr;
#else
  fd_ = other.fd_;
  other.fd_ = -1;
#endif
}

#if defined(_WIN32)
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
#else
NameListFile::~NameListFile() {
  if (fd_ >= 0 && !standardInput_) {
    close(fd_);
  }
}

bool NameListFile::Open(const std::string &path, std::string *why) {
  label_ = path == "-" ? std::string("standard input") : path;
  if (path == "-") {
    standardInput_ = true;
    fd_ = STDIN_FILENO;
  } else {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd_ < 0) {
    *why = std::strerror(errno);
    return false;
  }
  // A folder opens, and fails only at the first read: a bad argument then.
  struct stat info;
  if (fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    *why = "a folder, not a list of names";
    return false;
  }
  return true;
}

long NameListFile::ReadBlock(char *buffer, unsigned size, std::string *why) {
  for (;;) {
    const ssize_t count = read(fd_, buffer, size);
    if (count >= 0) {
      return static_cast<long>(count);
    }
    if (errno == EINTR && Interrupted()) {
      why->clear();
      return -1;
    }
    if (errno != EINTR) {
      *why = std::strerror(errno);
      return -1;
    }
  }
}
#endif

bool NameListFile::ReadNames(char separator, const std::function<bool(std::string &&)> &onName,
                             std::string *why) {
  std::vector<char> block(64 * 1024);
  std::string name;
  for (;;) {
    if (Interrupted()) {
      return true;
    }
    const long count = ReadBlock(block.data(), static_cast<unsigned>(block.size()), why);
    if (count < 0) {
      return why->empty();
    }
    if (count == 0) {
      break;
    }
    const char *p = block.data();
    const char *end = p + count;
    while (p < end) {
      const char *stop = static_cast<const char *>(std::memchr(p, separator, end - p));
      if (stop == nullptr) {
        name.append(p, end);
        break;
      }
      name.append(p, stop);
      p = stop + 1;
#if defined(_WIN32)
      if (separator == '\n' && !name.empty() && name.back() == '\r') {
        name.pop_back();  // a list written with Windows line ends
      }
#endif
      if (!name.empty() && !onName(std::move(name))) {
        return true;
      }
      name.clear();
    }
  }
#if defined(_WIN32)
  if (separator == '\n' && !name.empty() && name.back() == '\r') {
    name.pop_back();
  }
#endif
  if (!name.empty()) {
    onName(std::move(name));
  }
  return true;
}

}  // namespace zelvo_tool
