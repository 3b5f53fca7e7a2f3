// SPDX-License-Identifier: MIT
// The system's reason for a failed call, as the tool's messages give it:
// errno and strerror on POSIX systems, GetLastError and FormatMessageW on
// Windows. One implementation per system, in posix/ and windows/.
#ifndef ZELVO_TOOLS_SYSTEM_REASON_H
#define ZELVO_TOOLS_SYSTEM_REASON_H

#include <cstdint>
#include <string>

namespace zelvo_tool {

// The code the last failed call left in this thread; read it at once
// after that call, before anything else may change it. 0 for none.
uint32_t LastSystemError();

// The code in words ("No such file or directory"), with no line end or
// final full stop; empty for 0.
std::string DescribeSystemError(uint32_t code);

}  // namespace zelvo_tool

#endif
