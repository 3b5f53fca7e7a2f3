#include "tool_messages.h"

#include "ZelvoResizer.h"

namespace zelvo_tool {

std::string FileLine(const std::string &name, const std::string &why) {
  return "zelvo-resize: " + name + ": " + why + "\n";
}

std::string FailureLine(const std::string &source, const std::string &destination, int32_t percent,
                        int32_t status) {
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
      return FileLine(destination, "cannot write the resized image; left as it was");
    default:
      return FileLine(source, "failed with status " + std::to_string(status));
  }
}

}  // namespace zelvo_tool
