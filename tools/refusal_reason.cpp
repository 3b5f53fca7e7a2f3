// SPDX-License-Identifier: MIT
#include "refusal_reason.h"

#include <vector>

#include "ZelvoResizer.h"
#include "file_names.h"

namespace zelvo_tool {

std::string RefusalReason(const std::string &sourceFile, const std::string &sourceStart,
                          int32_t status, int32_t percent) {
  (void)sourceFile;
  (void)sourceStart;
  if (status == ZELVO_STATUS_SOURCE_TOO_SHORT) {
    return "too short to be a BMP file";
  }
  return "not a complete 24-bit uncompressed BMP file, or it cannot be resized to " +
         std::to_string(percent) + "%";
}

}  // namespace zelvo_tool
