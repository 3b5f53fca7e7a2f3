// SPDX-License-Identifier: MIT
// Lists of names on POSIX systems, read from a descriptor: a read that a
// signal breaks off ends the list when it is an interrupt.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console.h"
#include "name_list.h"
#include "posix/standard_descriptors_posix.h"

namespace zelvo_tool {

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
    if (StandardDescriptorWasClosed(fd_)) {
      *why = std::strerror(EBADF);  // /dev/null stands in for it now
      return false;
    }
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

bool NameListFile::CanBeReadAgain() const {
  struct stat info;
  return fd_ >= 0 && !standardInput_ && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

// The very file list holds, not whatever its name leads to now.
bool NameListFile::OpenAgain(const NameListFile &list, std::string *why) {
  label_ = list.label_;
  fd_ = open(("/proc/self/fd/" + std::to_string(list.fd_)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    *why = std::strerror(errno);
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
// A line ends at its '\n' alone.
void NameListFile::TrimLineEnd(char, std::string *) {}

}  // namespace zelvo_tool
