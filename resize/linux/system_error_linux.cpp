// SPDX-License-Identifier: MIT
#include <cerrno>

#include "file/system_error.h"

namespace zelvo {

// Call this right after the failing call, since any library call in between may overwrite errno.
SystemError LastSystemError() {
  return static_cast<SystemError>(errno);
}

SystemError SystemErrorOf(FoundError error) {
  switch (error) {
    case FoundError::kNullPath:
      return EINVAL;
    case FoundError::kNotUtf16:
      return EILSEQ;
    case FoundError::kNoMemory:
      return ENOMEM;
    case FoundError::kIsFolder:
      return EISDIR;
    case FoundError::kChanged:
      return EAGAIN;
    case FoundError::kWriteLost:
      return EIO;
  }
  // A value that matches no case above still yields a nonzero error.
  return EIO;
}

// Puts an error back into errno, the reverse of LastSystemError.
void LeaveSystemError(SystemError error) {
  errno = static_cast<int>(error);
}

}  // namespace zelvo
