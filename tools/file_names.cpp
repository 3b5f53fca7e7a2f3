// SPDX-License-Identifier: MIT
#include "file_names.h"

namespace zelvo_tool {

// Decodes one character per pass. On false, out keeps the characters decoded before the bad one,
// so it is usable only after true.
bool ToPathString(const std::string &utf8, PathString *out) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8.c_str());
  const unsigned char *end = p + utf8.size();
  out->clear();
  while (p < end) {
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
      return false;  // a NUL inside the name lands here too
    }
    // The lead byte and its extra bytes must all be left: with two bytes left and extra 2, 2 <= 2
    // refuses the name before p[2] is read.
    if (end - p <= extra) {
      return false;
    }
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (p[i] & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses a zero code, surrogates and overlong forms: E0 80 80 has extra 2 but decodes to 0,
    // below 0x800.
    if (code == 0 || code < smallest[extra] || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    if (code >= 0x10000) {
      // Codes past 16 bits become a surrogate pair: U+1F600 leaves 0xF600, giving D83D and then
      // DE00.
      out->push_back(static_cast<ZelvoPathChar>(0xD800 + ((code - 0x10000) >> 10)));
      out->push_back(static_cast<ZelvoPathChar>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<ZelvoPathChar>(code));
    }
    p += 1 + extra;
  }
  return true;
}

std::string FileNamePart(const std::string &path) {
  // Scans back from the end, so a name with no folder part comes back whole.
  size_t start = path.size();
  while (start > 0 && !EndsFolderPart(path[start - 1])) {
    --start;
  }
  return path.substr(start);
}

std::string JoinPath(const std::string &folder, const std::string &name) {
  // An empty folder adds no separator, which would otherwise turn a relative name into one at the
  // root.
  if (folder.empty() || IsPathSeparator(folder.back())) {
    return folder + name;
  }
  return folder + kPathSeparator + name;
}

}  // namespace zelvo_tool
