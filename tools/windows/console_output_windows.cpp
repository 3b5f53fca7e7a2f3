// SPDX-License-Identifier: MIT
// Standard error on Windows: a console is written in UTF-16, since the
// bytes of a UTF-8 name would show in the console's code page (café as
// caf├⌐ on 437); anything else gets the UTF-8 bytes, as on POSIX.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "console.h"

namespace zelvo_tool {

namespace {

// Each WriteConsoleW takes at most this many UTF-16 units: its buffer comes
// from a heap of 64 KB shared with the rest of the console calls.
constexpr size_t kConsoleChunk = 8192;

bool ToUtf16(const std::string &text, std::wstring *wide) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) {
    return false;
  }
  wide->assign(static_cast<size_t>(length), L'\0');
  return MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &(*wide)[0],
                             length) == length;
}

// False when nothing could be written, so the caller can still write the
// bytes instead; a failure after the first chunk loses the rest.
bool WriteToConsole(HANDLE console, const std::wstring &wide) {
  size_t offset = 0;
  while (offset < wide.size()) {
    size_t count = std::min(kConsoleChunk, wide.size() - offset);
    // A surrogate pair stays in one chunk.
    if (offset + count < wide.size() && IS_HIGH_SURROGATE(wide[offset + count - 1])) {
      --count;
    }
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + offset, static_cast<DWORD>(count), &written,
                       nullptr) ||
        written == 0) {
      return offset > 0;
    }
    offset += written;
  }
  return true;
}

}  // namespace

void WriteStandardError(const std::string &text) {
  if (text.empty()) {
    return;
  }
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  std::wstring wide;
  if (text.size() <= INT_MAX && GetConsoleMode(handle, &mode) && ToUtf16(text, &wide) &&
      WriteToConsole(handle, wide)) {
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace zelvo_tool
