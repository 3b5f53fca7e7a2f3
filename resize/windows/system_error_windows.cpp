// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "file/system_error.h"

namespace zelvo {

// Moves codes between the thread's last error and SystemError, and maps each FoundError to a Win32
// code. The last error must be read before another system call overwrites it.
SystemError LastSystemError() {
  return static_cast<SystemError>(GetLastError());
}

SystemError SystemErrorOf(FoundError error) {
  switch (error) {
    case FoundError::kNullPath:
      return ERROR_INVALID_PARAMETER;
    case FoundError::kNotUtf16:
      return ERROR_NO_UNICODE_TRANSLATION;
    case FoundError::kNoMemory:
      return ERROR_NOT_ENOUGH_MEMORY;
    case FoundError::kIsFolder:
      return ERROR_ACCESS_DENIED;
    case FoundError::kChanged:
      return ERROR_RETRY;
    case FoundError::kWriteLost:
      return ERROR_WRITE_FAULT;
  }
  // A value matching no case is reported as a write fault.
  return ERROR_WRITE_FAULT;
}

void LeaveSystemError(SystemError error) {
  SetLastError(static_cast<DWORD>(error));
}

}  // namespace zelvo
