// SPDX-License-Identifier: MIT
// The system's reason on POSIX systems: errno in strerror's words.
#include <cerrno>
#include <cstring>

#include "system_reason.h"

namespace zelvo_tool {

uint32_t LastSystemError() {
  return static_cast<uint32_t>(errno);
}

std::string DescribeSystemError(uint32_t code) {
  if (code == 0) {
    return std::string();
  }
  return std::strerror(static_cast<int>(code));
}

}  // namespace zelvo_tool
