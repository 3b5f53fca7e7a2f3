// SPDX-License-Identifier: MIT
// Opening a destination that is written in place, such as a FIFO, without
// waiting for a reader that might never come.
#ifndef ZELVO_RESIZE_LINUX_OPEN_WITHOUT_WAITING_H
#define ZELVO_RESIZE_LINUX_OPEN_WITHOUT_WAITING_H

#include <fcntl.h>

#include "linux/eintr.h"
#include "linux/unique_fd.h"

namespace zelvo {

// openat(folder, name) for writing with the given further flags: a FIFO
// with no reader fails at once with ENXIO instead of blocking the open, and
// once open the descriptor blocks again, so every write is whole. Nothing
// is truncated: the caller decides when, if ever.
inline UniqueFd OpenForWritingWithoutWaiting(int folder, const char *name, int flags) {
  UniqueFd fd(RetryOnInterrupt(
      [&] { return openat(folder, name, flags | O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
  const int current = fd.valid() ? fcntl(fd.get(), F_GETFL) : -1;
  if (current < 0 || fcntl(fd.get(), F_SETFL, current & ~O_NONBLOCK) != 0) {
    fd.Reset();
  }
  return fd;
}

}  // namespace zelvo

#endif
