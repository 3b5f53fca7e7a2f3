/*
 * Checks a zero-terminated UTF-16 path and converts it in one pass to the platform's form: units
 * copied unchanged on Windows, re-encoded as UTF-8 elsewhere. Surrogates must come as a high-low
 * pair, so a lone one makes the path invalid on either platform. Output is appended during the
 * scan, so after a failure it may hold only a prefix.
 */
#include "native_path.h"

#include <cstdint>
#include <new>

namespace zelvo {

namespace {

bool IsHighSurrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

#if !defined(_WIN32)
void AppendUtf8(uint32_t code, std::string *out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}
#endif

}  // namespace

PathStatus ToNativePath(const ZelvoPathChar *path, NativePath *native) noexcept {
  if (path == nullptr) {
    return PathStatus::kInvalid;
  }
  try {
    native->clear();
    for (const ZelvoPathChar *p = path; *p != 0; ++p) {
      uint32_t code = static_cast<uint32_t>(*p) & 0xFFFF;
      if (IsHighSurrogate(code)) {
        // For a high surrogate in last place this reads the terminator, which is no low surrogate,
        // so the scan stops before passing it.
        const uint32_t next = static_cast<uint32_t>(p[1]) & 0xFFFF;
        if (!IsLowSurrogate(next)) {
          return PathStatus::kInvalid;
        }
#if defined(_WIN32)
        native->push_back(*p);
        native->push_back(p[1]);
#else
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, stored as F0 9F 98 80.
        AppendUtf8(0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00), native);
#endif
        ++p;
        continue;
      }
      if (IsLowSurrogate(code)) {
        return PathStatus::kInvalid;
      }
#if defined(_WIN32)
      native->push_back(*p);
#else
      AppendUtf8(code, native);
#endif
    }
  } catch (const std::bad_alloc &) {
    return PathStatus::kNoMemory;
  }
  return PathStatus::kOk;
}

}  // namespace zelvo
