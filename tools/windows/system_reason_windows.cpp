// SPDX-License-Identifier: MIT
// The system's reason on Windows: GetLastError in FormatMessageW's words,
// in UTF-8 as every message of the tool is until it reaches the console.
#include <windows.h>

#include <string>

#include "../resize/file/unicode.h"
#include "system_reason.h"

namespace zelvo_tool {

uint32_t LastSystemError() {
  return GetLastError();
}

std::string DescribeSystemError(uint32_t code) {
  if (code == 0) {
    return std::string();
  }
  wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, static_cast<DWORD>(sizeof text / sizeof text[0]), nullptr);
  std::wstring words(text, length);
  // The system's text ends in ".\r\n"; the message goes on after it.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                            words.back() == L' ' || words.back() == L'.')) {
    words.pop_back();
  }
  std::string utf8;
  if (words.empty() || !zelvo::AppendUtf16AsUtf8(words.c_str(), &utf8)) {
    return "system error " + std::to_string(code);
  }
  return utf8;
}

}  // namespace zelvo_tool
