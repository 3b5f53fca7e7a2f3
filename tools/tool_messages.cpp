// SPDX-License-Identifier: MIT
#include "tool_messages.h"

#include <filesystem>
#include <system_error>

#include "ZelvoResizer.h"
#include "name_quoting.h"

namespace zelvo_tool {

namespace {

// A regular file (or none) is left exactly as it was; a FIFO or a device
// is written in place, so a failed write may have put part of the image
// into it.
const char *WhatAFailedWriteLeft(const std::string &destinationFile) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::u8path(destinationFile), error);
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

}  // namespace

std::string FileLine(const std::string &name, const std::string &why) {
  return "zelvo-resize: " + QuotedName(name) + ": " + why + "\n";
}

std::string FailureLine(const std::string &source, const std::string &destination, int32_t percent,
                        int32_t status, const std::string &destinationFile) {
  switch (status) {
    case ZELVO_STATUS_SOURCE_NOT_OPENED:
      return FileLine(source, "cannot open the file for reading");
    case ZELVO_STATUS_SOURCE_TOO_SHORT:
      return FileLine(source, "too short to be a BMP file");
    case ZELVO_STATUS_SOURCE_REFUSED:
      return FileLine(source,
                      "not a complete 24-bit uncompressed BMP file, or it cannot be resized to " +
                          std::to_string(percent) + "%");
    case ZELVO_STATUS_DESTINATION_NOT_WRITTEN:
      return FileLine(destination, std::string("cannot write the resized image; ") +
                                       WhatAFailedWriteLeft(destinationFile));
    default:
      return FileLine(source, "failed with status " + std::to_string(status));
  }
}

}  // namespace zelvo_tool
