// SPDX-License-Identifier: MIT
// Keeps SIGPIPE and SIGXFSZ, which a failed write raises, from ending the
// host process: the write fails with EPIPE or EFBIG instead.
#ifndef ZELVO_RESIZE_LINUX_WRITE_SIGNAL_GUARD_LINUX_H
#define ZELVO_RESIZE_LINUX_WRITE_SIGNAL_GUARD_LINUX_H

#include <signal.h>

namespace zelvo {

// Blocks both signals in the calling thread for its lifetime. On the way
// out it takes any of them that became pending meanwhile (one already
// pending before belongs to someone else and stays), then restores the
// thread's mask. No signal disposition is touched.
class WriteSignalGuard {
 public:
  WriteSignalGuard();
  ~WriteSignalGuard();
  WriteSignalGuard(const WriteSignalGuard &) = delete;
  WriteSignalGuard &operator=(const WriteSignalGuard &) = delete;

 private:
  sigset_t previousMask_;
  sigset_t pendingBefore_;
  bool blocked_ = false;
};

}  // namespace zelvo

#endif
