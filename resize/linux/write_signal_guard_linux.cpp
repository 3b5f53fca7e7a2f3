// SPDX-License-Identifier: MIT
// Signal blocking around the destination's writes, the way a client
// library keeps SIGPIPE from its callers: block, write, take what the
// write raised, unblock.
#include "linux/write_signal_guard_linux.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace zelvo {

namespace {

constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

}  // namespace

WriteSignalGuard::WriteSignalGuard() {
  sigemptyset(&previousMask_);
  sigemptyset(&pendingBefore_);
  sigset_t block;
  sigemptyset(&block);
  for (const int signal : kWriteSignals) {
    sigaddset(&block, signal);
  }
  blocked_ = pthread_sigmask(SIG_BLOCK, &block, &previousMask_) == 0;
  if (blocked_ && sigpending(&pendingBefore_) != 0) {
    // Not knowing what was pending, take nothing on the way out.
    sigfillset(&pendingBefore_);
  }
}

WriteSignalGuard::~WriteSignalGuard() {
  if (!blocked_) {
    return;
  }
  // The write's own errno is the caller's reason; this tidying keeps it.
  const int writeError = errno;
  sigset_t pendingNow;
  if (sigpending(&pendingNow) == 0) {
    for (const int signal : kWriteSignals) {
      if (sigismember(&pendingNow, signal) == 1 && sigismember(&pendingBefore_, signal) != 1) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec now{0, 0};
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) {
        }
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  errno = writeError;
}

}  // namespace zelvo
