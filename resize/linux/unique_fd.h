// SPDX-License-Identifier: MIT
// A file descriptor closed on scope exit unless released.
#ifndef ZELVO_RESIZE_LINUX_UNIQUE_FD_H
#define ZELVO_RESIZE_LINUX_UNIQUE_FD_H

#include <unistd.h>

namespace zelvo {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd &) = delete;
  UniqueFd &operator=(const UniqueFd &) = delete;
  UniqueFd(UniqueFd &&other) noexcept : fd_(other.Release()) {}
  UniqueFd &operator=(UniqueFd &&other) noexcept {
    if (this != &other) {
      Reset(other.Release());
    }
    return *this;
  }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = fd;
  }
  // A close interrupted by a signal has still released the descriptor on
  // Linux; it counts as a failure, never as a reason to retry.
  bool CloseChecked() { return close(Release()) == 0; }

 private:
  int fd_ = -1;
};

}  // namespace zelvo

#endif
