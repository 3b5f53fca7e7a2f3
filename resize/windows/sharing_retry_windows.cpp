// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "windows/sharing_retry_windows.h"

namespace zelvo {

namespace {

constexpr unsigned long kFirstDelayMs = 5;
constexpr unsigned long kLongestDelayMs = 250;
constexpr uint64_t kBudgetMs = 2000;

}  // namespace

bool IsHeldByAnother(unsigned long error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool IsRenameBlockedByAnother(unsigned long error) {
  return IsHeldByAnother(error) || error == ERROR_ACCESS_DENIED;
}

bool SharingRetry::WaitAgain() {
  const uint64_t now = GetTickCount64();
  if (nextDelay_ == 0) {
    firstWaitAt_ = now;
    nextDelay_ = kFirstDelayMs;
  } else if (now - firstWaitAt_ >= kBudgetMs) {
    return false;
  }
  Sleep(nextDelay_);
  nextDelay_ = nextDelay_ * 2 < kLongestDelayMs ? nextDelay_ * 2 : kLongestDelayMs;
  return true;
}

}  // namespace zelvo
