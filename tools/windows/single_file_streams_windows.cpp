// SPDX-License-Identifier: MIT
// The single-file form on Windows: files by name only.
#include "ZelvoResizer.h"
#include "console.h"
#include "single_file_streams.h"
#include "tool_arguments.h"
#include "tool_messages.h"

namespace zelvo_tool {

int ResizeNamedFiles(const SingleFile &file) {
  if (file.source == "-" || file.destination == "-") {
    // Windows has no file name for a standard handle that the library's
    // open and replace would treat as a stream.
    return UsageError(
        "- for standard input or output is not supported on Windows; name a file "
        "(.\\- for one called -)");
  }
  const int32_t status = Resize(file.source, file.destination, file.percent);
  if (status == ZELVO_STATUS_DONE) {
    return 0;
  }
  WriteStandardError(
      FailureLine(file.source, file.destination, file.percent, status, file.destination));
  return 1;
}

}  // namespace zelvo_tool
