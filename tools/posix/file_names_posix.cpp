// SPDX-License-Identifier: MIT
// File names on POSIX systems: any bytes but '/', which alone separates.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../resize/file/unicode.h"
#include "file_names.h"
#include "posix/descriptor_posix.h"

namespace zelvo_tool {

const char kPathSeparator[] = "/";

bool ToPathString(const std::string &name, PathString *out) {
  out->clear();
  return zelvo::AppendFileNameAsUtf16(name.data(), name.size(), out);
}

bool IsPathSeparator(char c) {
  return c == '/';
}

bool EndsFolderPart(char c) {
  return IsPathSeparator(c);
}

std::string CollisionKey(const std::string &name) {
  return name;
}

bool PathExists(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const std::string &a, const std::string &b) {
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

uint64_t FileSize(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || info.st_size < 0) {
    return 0;
  }
  return static_cast<uint64_t>(info.st_size);
}

bool ReadFileStart(const std::string &path, size_t count, std::vector<uint8_t> *bytes,
                   uint64_t *length) {
  // O_NONBLOCK: a FIFO put in the file's place must not hold the open.
  Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info;
  if (file.get() < 0 || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size < 0) {
    return false;
  }
  *length = static_cast<uint64_t>(info.st_size);
  bytes->assign(count, 0);
  size_t have = 0;
  while (have < count) {
    const ssize_t got = read(file.get(), bytes->data() + have, count - have);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break;
    }
    have += static_cast<size_t>(got);
  }
  bytes->resize(have);
  return true;
}

}  // namespace zelvo_tool
