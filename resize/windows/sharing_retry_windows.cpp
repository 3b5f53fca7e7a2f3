// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "windows/sharing_retry_windows.h"

#include "windows/destination_rules_windows.h"
#include "windows/reparse_tags_windows.h"

namespace zelvo {

namespace {

// Spaces out retries with growing sleeps until a time budget is spent. WaitAgain keeps the time of
// the first wait and the next delay in the object, so all waits made through one object share a
// budget. The assertions tie constants written without windows.h to the system's values at compile
// time.
constexpr unsigned long kFirstDelayMs = 5;
constexpr unsigned long kLongestDelayMs = 250;
constexpr uint64_t kBudgetMs = 2000;

// The rules are written without windows.h; their values are the system's.
static_assert(kErrorInvalidFunction == ERROR_INVALID_FUNCTION, "winerror.h");
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND, "winerror.h");
static_assert(kErrorPathNotFound == ERROR_PATH_NOT_FOUND, "winerror.h");
static_assert(kErrorAccessDenied == ERROR_ACCESS_DENIED, "winerror.h");
static_assert(kErrorSharingViolation == ERROR_SHARING_VIOLATION, "winerror.h");
static_assert(kErrorLockViolation == ERROR_LOCK_VIOLATION, "winerror.h");
static_assert(kErrorNotSupported == ERROR_NOT_SUPPORTED, "winerror.h");
static_assert(kErrorInvalidParameter == ERROR_INVALID_PARAMETER, "winerror.h");
static_assert(kErrorCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED, "winerror.h");
static_assert(kErrorInvalidLevel == ERROR_INVALID_LEVEL, "winerror.h");
static_assert(kErrorDeletePending == ERROR_DELETE_PENDING, "winerror.h");
static_assert(kErrorInvalidOwner == ERROR_INVALID_OWNER, "winerror.h");
static_assert(kErrorPrivilegeNotHeld == ERROR_PRIVILEGE_NOT_HELD, "winerror.h");
static_assert(kReparseTagMountPoint == IO_REPARSE_TAG_MOUNT_POINT, "winnt.h");
static_assert(kReparseTagSymlink == IO_REPARSE_TAG_SYMLINK, "winnt.h");
static_assert(IsNameSurrogateTag(IO_REPARSE_TAG_SYMLINK) &&
                  IsNameSurrogateTag(IO_REPARSE_TAG_MOUNT_POINT) &&
                  !IsNameSurrogateTag(IO_REPARSE_TAG_DEDUP),
              "IsReparseTagNameSurrogate");

}  // namespace

bool SharingRetry::WaitAgain() {
  const uint64_t now = GetTickCount64();
  // Zero marks that no wait has happened yet; the budget runs from the first wait, not from
  // construction.
  if (nextDelay_ == 0) {
    firstWaitAt_ = now;
    // Time the caller spends between waits counts too. The check comes before the sleep, so a last
    // wait begun just under 2000 ms may end near 2250.
    nextDelay_ = kFirstDelayMs;
  } else if (now - firstWaitAt_ >= kBudgetMs) {
    return false;
  }
  Sleep(nextDelay_);
  // The delays run 5, 10, 20, 40, 80, 160, then 250 from there on.
  nextDelay_ = nextDelay_ * 2 < kLongestDelayMs ? nextDelay_ * 2 : kLongestDelayMs;
  return true;
}

}  // namespace zelvo
