// SPDX-License-Identifier: MIT
// The single-file form on Windows: files by name only. A named source is
// held by the tool across the library's call (source_file_windows.cpp), so
// a refusal is explained from the very file the library read.
#include "ZelvoResizer.h"
#include "console.h"
#include "single_file_streams.h"
#include "source_file.h"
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
  // A folder or a device is not held: the library is handed its name and
  // says why it cannot be read, and a refusal of one is not read again.
  SourceFile opened;
  opened.OpenNamed(file.source);
  opened.LetReplaceThrough(file.destination);
  Failure failure{};
  failure.status = Resize(file.source, file.destination, file.percent, &failure.systemError);
  if (failure.status == ZELVO_STATUS_DONE) {
    opened.Close();
    WriteStandardError(EmptyFileWarning(file.destination, file.destination));
    return 0;
  }
  failure.source = file.source;
  failure.destination = file.destination;
  opened.TellRefusalSource(&failure);
  failure.destinationFile = file.destination;
  failure.percent = file.percent;
  WriteStandardError(FailureLine(failure));
  return 1;
}

}  // namespace zelvo_tool
