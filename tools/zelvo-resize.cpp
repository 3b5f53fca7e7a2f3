// zelvo-resize SOURCE DESTINATION PERCENT: resize a 24-bit BMP file.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "ZelvoResizer.h"
#include "unicode.h"

#ifndef ZELVO_RESIZER_VERSION
#define ZELVO_RESIZER_VERSION "unknown"
#endif

namespace {

const char kUsage[] =
    "usage: zelvo-resize SOURCE DESTINATION PERCENT\n"
    "\n"
    "Writes DESTINATION, a copy of the 24-bit uncompressed BMP file SOURCE\n"
    "scaled by PERCENT in both directions (100 keeps the size, 50 halves each\n"
    "side, 200 doubles it), using the nearest source pixel. DESTINATION is\n"
    "replaced only once the new file is complete.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 the file could not be resized, 2 bad arguments.\n";

int UsageError(const char *why) {
  std::fprintf(stderr, "zelvo-resize: %s\n%s", why, kUsage);
  return 2;
}

// UTF-8 to UTF-16; false for bytes that are not UTF-8.
bool ToUtf16(const char *text, std::u16string *out) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    uint32_t code = 0;
    int extra = 0;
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
      return false;
    }
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (p[i] & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    if (code >= 0x10000) {
      out->push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(code));
    }
    p += 1 + extra;
  }
  return true;
}

bool ParsePercent(const char *text, int32_t *percent) {
  const char *p = text;
  if (*p == '+' || *p == '-') {
    ++p;
  }
  if (*p == '\0') {
    return false;
  }
  for (const char *q = p; *q != '\0'; ++q) {
    if (*q < '0' || *q > '9') {
      return false;
    }
  }
  errno = 0;
  char *end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
    return false;
  }
  *percent = static_cast<int32_t>(value);
  return true;
}

// A regular file (or none) is left exactly as it was; a FIFO or a device
// is written in place, so a failed write may have put part of the image
// into it.
const char *WhatAFailedWriteLeft(const char *destination) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::u8path(destination), error);
  switch (status.type()) {
    case std::filesystem::file_type::fifo:
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::socket:
    case std::filesystem::file_type::unknown:
      return "it is not a regular file and may have taken part of the image";
    default:
      return "left as it was";
  }
}

#if defined(_WIN32)
std::wstring ToPathChars(const std::u16string &text) {
  return std::wstring(text.begin(), text.end());
}
#else
const std::u16string &ToPathChars(const std::u16string &text) {
  return text;
}
#endif

int Run(int argc, char **argv) {
  int first = 1;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zelvo-resize %s\n", ZELVO_RESIZER_VERSION);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
    first = 2;
  }
  if (argc - first != 3) {
    return UsageError(argc - first < 3 ? "missing arguments" : "too many arguments");
  }
  const char *source = argv[first];
  const char *destination = argv[first + 1];
  int32_t percent = 0;
  if (!ParsePercent(argv[first + 2], &percent)) {
    return UsageError("PERCENT must be a whole number from -2147483648 to 2147483647");
  }
  std::u16string source16;
  std::u16string destination16;
  if (!ToUtf16(source, &source16) || !ToUtf16(destination, &destination16)) {
    return UsageError("file names must be valid UTF-8");
  }
  const int32_t status =
      BitmapResize(ToPathChars(source16).c_str(), ToPathChars(destination16).c_str(), percent);
  switch (status) {
    case ZELVO_STATUS_DONE:
      return 0;
    case ZELVO_STATUS_SOURCE_NOT_OPENED:
      std::fprintf(stderr, "zelvo-resize: %s: cannot open the file for reading\n", source);
      break;
    case ZELVO_STATUS_SOURCE_TOO_SHORT:
      std::fprintf(stderr, "zelvo-resize: %s: too short to be a BMP file\n", source);
      break;
    case ZELVO_STATUS_SOURCE_REFUSED:
      std::fprintf(stderr,
                   "zelvo-resize: %s: not a complete 24-bit uncompressed BMP file, or it "
                   "cannot be resized to %ld%%\n",
                   source, static_cast<long>(percent));
      break;
    case ZELVO_STATUS_DESTINATION_NOT_WRITTEN:
      std::fprintf(stderr, "zelvo-resize: %s: cannot write the resized image; %s\n", destination,
                   WhatAFailedWriteLeft(destination));
      break;
    default:
      std::fprintf(stderr, "zelvo-resize: %s: failed with status %ld\n", source,
                   static_cast<long>(status));
      break;
  }
  return 1;
}

}  // namespace

#if defined(_WIN32)
// The narrow argv of Windows is in the ANSI code page and loses any name
// outside it; take the wide command line instead.
int wmain(int argc, wchar_t **argv) {
  std::vector<std::string> arguments(static_cast<size_t>(argc));
  std::vector<char *> pointers;
  for (int i = 0; i < argc; ++i) {
    // UTF-8 in between, so both platforms share one argument path.
    if (!zelvo::AppendUtf16AsUtf8(argv[i], &arguments[static_cast<size_t>(i)])) {
      return UsageError("file names must be valid UTF-16");
    }
    pointers.push_back(&arguments[static_cast<size_t>(i)][0]);
  }
  pointers.push_back(nullptr);
  return Run(argc, pointers.data());
}
#else
int main(int argc, char **argv) {
  return Run(argc, argv);
}
#endif
