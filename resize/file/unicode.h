// SPDX-License-Identifier: MIT
// UTF-16 to UTF-8, shared by the library's path conversion and the tool's
// Windows command line. Header-only: the tool links the library's public
// interface alone.
#ifndef ZELVO_RESIZE_FILE_UNICODE_H
#define ZELVO_RESIZE_FILE_UNICODE_H

#include <cstdint>
#include <string>

namespace zelvo {

inline bool IsHighSurrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
inline bool IsLowSurrogate(uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

inline void AppendUtf8(uint32_t code, std::string *out) {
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

// Appends the NUL-terminated UTF-16 text (char16_t or a 16-bit wchar_t) as
// UTF-8; false on an unpaired surrogate, which has no UTF-8 form.
template <typename Unit>
bool AppendUtf16AsUtf8(const Unit *text, std::string *out) {
  for (const Unit *p = text; *p != 0; ++p) {
    uint32_t code = static_cast<uint32_t>(*p) & 0xFFFF;
    if (IsHighSurrogate(code)) {
      const uint32_t low = static_cast<uint32_t>(p[1]) & 0xFFFF;
      if (!IsLowSurrogate(low)) {
        return false;
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    } else if (IsLowSurrogate(code)) {
      return false;
    }
    AppendUtf8(code, out);
  }
  return true;
}

}  // namespace zelvo

#endif
