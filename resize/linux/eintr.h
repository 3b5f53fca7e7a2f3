// SPDX-License-Identifier: MIT
// System calls interrupted by a signal handler installed without
// SA_RESTART fail with EINTR before doing anything: every open, read, write
// and link of the library goes through this, so a caller's signals never
// turn into a failed resize.
#ifndef ZELVO_RESIZE_LINUX_EINTR_H
#define ZELVO_RESIZE_LINUX_EINTR_H

#include <cerrno>

namespace zelvo {

// Calls call() until it returns something other than -1 with errno EINTR.
template <typename Call>
auto RetryOnInterrupt(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) {
      return result;
    }
  }
}

}  // namespace zelvo

#endif
