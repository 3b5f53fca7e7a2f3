// SPDX-License-Identifier: MIT
// The system's own word for why a call failed: an errno value on POSIX, a
// GetLastError() code on Windows. The file layer reads it right at the
// failing call, before any clean-up can change it; the resize carries it
// to its end and leaves it for the caller last, after every file and
// buffer has been released. One implementation per system.
#ifndef ZELVO_RESIZE_FILE_SYSTEM_ERROR_H
#define ZELVO_RESIZE_FILE_SYSTEM_ERROR_H

#include <cstdint>

namespace zelvo {

// 0 when no call of the system failed.
using SystemError = uint32_t;

// The calling thread's code of the call that has just failed.
SystemError LastSystemError();

// The system's codes for what the library finds itself.
enum class FoundError {
  kNullPath,   // EINVAL; ERROR_INVALID_PARAMETER
  kNotUtf16,   // EILSEQ; ERROR_NO_UNICODE_TRANSLATION
  kNoMemory,   // ENOMEM; ERROR_NOT_ENOUGH_MEMORY
  kIsFolder,   // EISDIR; ERROR_ACCESS_DENIED, as CreateFileW says for a folder
  kChanged,    // EAGAIN; ERROR_RETRY: the file changed while it was opened
  kWriteLost,  // EIO; ERROR_WRITE_FAULT: a write that took nothing
};
SystemError SystemErrorOf(FoundError error);

// Leaves error where the caller looks for the system's reason: errno, or
// SetLastError. Called last, once nothing else of the call can run.
void LeaveSystemError(SystemError error);

}  // namespace zelvo

#endif
