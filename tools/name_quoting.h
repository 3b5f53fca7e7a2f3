// SPDX-License-Identifier: MIT
// File names as they go into a message: a name read from a list or a
// folder may hold terminal escapes or a newline, which must neither drive
// the terminal nor start a line of their own.
#ifndef ZELVO_TOOLS_NAME_QUOTING_H
#define ZELVO_TOOLS_NAME_QUOTING_H

#include <string>

namespace zelvo_tool {

// The name itself when every character in it is printable; otherwise the
// name quoted for a POSIX shell as ls quotes it, printable runs in '...'
// and the rest as $'\n' or $'\033' (C1 controls and bytes that are not
// UTF-8 byte by byte in octal), so pasting it back names the same file.
std::string QuotedName(const std::string &name);

}  // namespace zelvo_tool

#endif
