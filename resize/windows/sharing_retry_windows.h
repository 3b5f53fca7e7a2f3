// SPDX-License-Identifier: MIT
// Waiting out another program that holds a file for a moment: virus
// scanners, the search indexer, Explorer's thumbnails and sync clients open
// a freshly written file briefly, and until they close it a rename over it
// or an open that they do not share fails.
#ifndef ZELVO_RESIZE_WINDOWS_SHARING_RETRY_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_SHARING_RETRY_WINDOWS_H

#include <cstdint>

namespace zelvo {

// Which errors are worth the wait: destination_rules_windows.h.
// One budget for all the waits of one destination: short waits, doubling,
// for about two seconds in all from the first.
class SharingRetry {
 public:
  // Waits and returns true while the budget lasts; false once it is spent.
  bool WaitAgain();

 private:
  uint64_t firstWaitAt_ = 0;
  unsigned long nextDelay_ = 0;
};

}  // namespace zelvo

#endif
