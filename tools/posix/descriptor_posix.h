// SPDX-License-Identifier: MIT
// A file descriptor closed when it goes, for the tool's POSIX code.
#ifndef ZELVO_TOOLS_POSIX_DESCRIPTOR_POSIX_H
#define ZELVO_TOOLS_POSIX_DESCRIPTOR_POSIX_H

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zelvo_tool {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;

  int get() const { return fd_; }
  // Keeps errno: it is usually that of the call that gave fd.
  void Reset(int fd) {
    if (fd_ >= 0) {
      const int error = errno;
      close(fd_);
      errno = error;
    }
    fd_ = fd;
  }
  void Close() { Reset(-1); }
  int Release() { return std::exchange(fd_, -1); }
  void Swap(Descriptor &other) { std::swap(fd_, other.fd_); }

 private:
  int fd_ = -1;
};

}  // namespace zelvo_tool

#endif
