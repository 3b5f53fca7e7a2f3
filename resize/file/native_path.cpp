// SPDX-License-Identifier: MIT
#include "file/native_path.h"

#include <cstdint>
#include <new>

#include "file/unicode.h"
#if defined(_WIN32)
#include "windows/long_path_windows.h"
#endif

namespace zelvo {

bool ToNativePath(const ZelvoPathChar *path, NativePath *native, SystemError *error) noexcept {
  *error = 0;
  if (path == nullptr) {
    *error = SystemErrorOf(FoundError::kNullPath);
    return false;
  }
  try {
    native->clear();
#if defined(_WIN32)
    // The wide calls take UTF-16 as it is; only refuse what is not UTF-16.
    for (const ZelvoPathChar *p = path; *p != 0; ++p) {
      const uint32_t unit = static_cast<uint32_t>(*p) & 0xFFFF;
      if (IsHighSurrogate(unit) && IsLowSurrogate(static_cast<uint32_t>(p[1]) & 0xFFFF)) {
        native->push_back(*p++);
      } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
        *error = SystemErrorOf(FoundError::kNotUtf16);
        return false;
      }
      native->push_back(*p);
    }
    // Resolved now, once: later steps must not depend on the current
    // folder, which any thread of the process may change.
    if (!ToAbsoluteWindowsPath(*native, native)) {
      *error = LastSystemError();
      return false;
    }
#else
    if (!AppendUtf16AsFileName(path, native)) {
      *error = SystemErrorOf(FoundError::kNotUtf16);
      return false;
    }
#endif
  } catch (const std::bad_alloc &) {
    *error = SystemErrorOf(FoundError::kNoMemory);
    return false;
  }
  return true;
}

}  // namespace zelvo
