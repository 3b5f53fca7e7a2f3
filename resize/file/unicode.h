// SPDX-License-Identifier: MIT
// UTF-16 to UTF-8 and back, shared by the library's path conversion and
// the tool's command line. Header-only, so the tool needs nothing more.
//
// A POSIX file name is any bytes but NUL and need not be UTF-8. Such a name
// travels in UTF-16 as Python's "surrogateescape" carries it: each byte
// 0x80..0xFF that is not part of a valid UTF-8 sequence becomes the lone
// low surrogate U+DC80..U+DCFF, and back. A name read as bytes, turned into
// UTF-16 and back gives the same bytes.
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

// U+DC80..U+DCFF: the byte 0x80..0xFF of a name that is not UTF-8.
inline bool IsEscapedByte(uint32_t unit) {
  return unit >= 0xDC80 && unit <= 0xDCFF;
}

// Appends the NUL-terminated UTF-16 text (char16_t or a 16-bit wchar_t) as
// UTF-8; false on an unpaired surrogate, which has no UTF-8 form, except
// that with escapedBytes a lone U+DC80..U+DCFF is appended as its byte.
template <typename Unit>
bool AppendUtf16AsBytes(const Unit *text, bool escapedBytes, std::string *out) {
  for (const Unit *p = text; *p != 0; ++p) {
    uint32_t code = static_cast<uint32_t>(*p) & 0xFFFF;
    if (IsHighSurrogate(code)) {
      const uint32_t low = static_cast<uint32_t>(p[1]) & 0xFFFF;
      if (!IsLowSurrogate(low)) {
        return false;
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    } else if (escapedBytes && IsEscapedByte(code)) {
      out->push_back(static_cast<char>(code - 0xDC00));
      continue;
    } else if (IsLowSurrogate(code)) {
      return false;
    }
    AppendUtf8(code, out);
  }
  return true;
}

// Strict UTF-16 to UTF-8: every unpaired surrogate is refused.
template <typename Unit>
bool AppendUtf16AsUtf8(const Unit *text, std::string *out) {
  return AppendUtf16AsBytes(text, false, out);
}

// A POSIX file name from the library's UTF-16: UTF-8, with each lone
// U+DC80..U+DCFF as the byte it stands for. False on any other unpaired
// surrogate.
template <typename Unit>
bool AppendUtf16AsFileName(const Unit *text, std::string *out) {
  return AppendUtf16AsBytes(text, true, out);
}

// The code point of the valid UTF-8 sequence at p (shortest form, no
// surrogate, at most U+10FFFF), or 0 with *length 0 when there is none.
inline uint32_t DecodeUtf8(const unsigned char *p, const unsigned char *end, size_t *length) {
  *length = 0;
  int extra = 0;
  uint32_t code = 0;
  if (p[0] < 0x80) {
    code = p[0];
  } else if (p[0] >= 0xC2 && p[0] <= 0xDF) {
    code = p[0] & 0x1Fu;
    extra = 1;
  } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
    code = p[0] & 0x0Fu;
    extra = 2;
  } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
    code = p[0] & 0x07u;
    extra = 3;
  } else {
    return 0;
  }
  if (end - p <= extra) {
    return 0;
  }
  for (int i = 1; i <= extra; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (p[i] & 0x3Fu);
  }
  const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  *length = static_cast<size_t>(extra) + 1;
  return code;
}

// A POSIX file name's size bytes as the library's UTF-16: UTF-8 decoded,
// and each byte that starts no valid UTF-8 sequence as U+DC80..U+DCFF, so
// AppendUtf16AsFileName gives the same bytes back. False for a NUL, which
// no name holds.
template <typename Unit>
bool AppendFileNameAsUtf16(const char *bytes, size_t size, std::basic_string<Unit> *out) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes);
  const unsigned char *end = p + size;
  while (p < end) {
    if (p[0] == 0) {
      return false;
    }
    size_t length = 0;
    const uint32_t code = DecodeUtf8(p, end, &length);
    if (length == 0) {
      out->push_back(static_cast<Unit>(0xDC00 + p[0]));
      ++p;
      continue;
    }
    if (code >= 0x10000) {
      out->push_back(static_cast<Unit>(0xD800 + ((code - 0x10000) >> 10)));
      out->push_back(static_cast<Unit>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<Unit>(code));
    }
    p += length;
  }
  return true;
}

}  // namespace zelvo

#endif
