// SPDX-License-Identifier: MIT
#include "name_quoting.h"

#include <cstdint>
#include <cstdio>

namespace zelvo_tool {

namespace {

// Bytes of the printable character at name[at], or 0 when name[at] starts
// a control character or is not UTF-8.
size_t PrintableLength(const std::string &name, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(name[at]);
  if (lead < 0x80) {
    return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  }
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the name is not printable. The subtraction cannot wrap as
  // long as at is inside the name, which both loops in QuotedName ensure.
  if (name.size() - at < length) {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(name[at + i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  // Indexed by length in bytes, so the first two entries are only padding. A code below its entry
  // is an overlong form and is refused.
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  // U+0080 to U+009F are the C1 controls: some terminals take U+009B as CSI.
  return valid && (code < 0x80 || code > 0x9F) ? length : 0;
}

// Writes one byte as an escape for use inside $'...'. Bytes without a short form get exactly three
// octal digits, so a digit that follows in the name cannot be read as part of the escape: 0x1B
// becomes \033.
void AppendEscaped(unsigned char byte, std::string *out) {
  switch (byte) {
    case '\a':
      *out += "\\a";
      return;
    case '\b':
      *out += "\\b";
      return;
    case '\t':
      *out += "\\t";
      return;
    case '\n':
      *out += "\\n";
      return;
    case '\v':
      *out += "\\v";
      return;
    case '\f':
      *out += "\\f";
      return;
    case '\r':
      *out += "\\r";
      return;
    default: {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
      *out += octal;
    }
  }
}

}  // namespace

// A name made up only of printable characters is returned unchanged, even with spaces or quotes in
// it. Otherwise the whole name is written as alternating '...' and $'...' pieces, which a shell
// supporting both forms joins into one word: a, newline, b becomes 'a'$'\n''b'.
std::string QuotedName(const std::string &name) {
  bool plain = true;
  // A length of 0 clears plain and so ends the loop, which would otherwise not advance.
  for (size_t at = 0; at < name.size() && plain;) {
    const size_t length = PrintableLength(name, at);
    plain = length > 0;
    at += length;
  }
  if (plain) {
    return name;
  }
  std::string quoted;
  for (size_t at = 0; at < name.size();) {
    // The kind of the first character fixes the kind of the whole run. The inner loop therefore
    // takes at least that character, and the outer loop always advances.
    const bool printable = PrintableLength(name, at) > 0;
    quoted += printable ? "'" : "$'";
    while (at < name.size()) {
      const size_t length = PrintableLength(name, at);
      if ((length > 0) != printable) {
        break;
      }
      if (!printable) {
        // Goes byte by byte, since a length of 0 does not say how long the bad sequence is.
        // U+009B, stored as C2 9B, comes out as \302\233.
        AppendEscaped(static_cast<unsigned char>(name[at++]), &quoted);
      } else if (name[at] == '\'') {
        // A single quote cannot stand inside '...', so the piece is closed, an escaped quote added
        // and a new piece opened.
        quoted += "'\\''";
        ++at;
      } else {
        quoted.append(name, at, length);
        at += length;
      }
    }
    quoted += "'";
  }
  return quoted;
}

}  // namespace zelvo_tool
