// SPDX-License-Identifier: MIT
// The single-file form on POSIX systems: "-" for standard input or output
// goes through a relay of its own.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ZelvoResizer.h"
#include "posix/standard_descriptors_posix.h"
#include "posix/standard_stream_relay_posix.h"
#include "single_file_streams.h"
#include "tool_messages.h"

namespace zelvo_tool {

namespace {

const char kStandardInput[] = "standard input";
const char kStandardOutput[] = "standard output";

// The line for a failure with standard input or output in it, whose
// relays know more than the library's status.
std::string StreamFailureLine(const SingleFile &file, int32_t status, int readError,
                              const std::string &writeError) {
  const bool sourceFailed =
      status >= ZELVO_STATUS_SOURCE_NOT_OPENED && status <= ZELVO_STATUS_SOURCE_REFUSED;
  if (sourceFailed && readError != 0) {
    return FileLine(kStandardInput, std::string("cannot read it: ") + std::strerror(readError));
  }
  if (!sourceFailed && file.destination == "-") {
    // Written in place as it came: what went out before the failure stays.
    return FileLine(kStandardOutput, "cannot write the resized image" +
                                         (writeError.empty() ? "" : ": " + writeError) +
                                         "; part of it may have been written");
  }
  return FailureLine(file.source == "-" ? kStandardInput : file.source,
                     file.destination == "-" ? kStandardOutput : file.destination, file.percent,
                     status, file.destination);
}

// A standard descriptor that was closed at the start holds /dev/null now:
// "-" for it fails as it would have.
bool StandardStreamsOpen(const SingleFile &file) {
  const int streams[] = {file.source == "-" ? 0 : -1, file.destination == "-" ? 1 : -1};
  for (const int fd : streams) {
    if (StandardDescriptorWasClosed(fd)) {
      std::fputs(FileLine(fd == 0 ? kStandardInput : kStandardOutput, std::strerror(EBADF)).c_str(),
                 stderr);
      return false;
    }
  }
  return true;
}

}  // namespace

int ResizeNamedFiles(const SingleFile &file) {
  if (!StandardStreamsOpen(file)) {
    return 1;
  }
  InputRelay input;
  OutputRelay output;
  std::string source = file.source;
  std::string destination = file.destination;
  std::string why;
  if (file.source == "-" && !input.Start(&source, &why)) {
    std::fputs(FileLine(kStandardInput, why).c_str(), stderr);
    return 1;
  }
  if (file.destination == "-" && !output.Start(&destination, &why)) {
    std::fputs(FileLine(kStandardOutput, why).c_str(), stderr);
    return 1;
  }
  const int32_t status = Resize(source, destination, file.percent);
  const int readError = input.Finish();
  std::string writeError;
  const bool written = output.Finish(&writeError);
  if (status == ZELVO_STATUS_DONE && written) {
    return 0;
  }
  std::fputs(StreamFailureLine(file, status, readError, writeError).c_str(), stderr);
  return 1;
}

}  // namespace zelvo_tool
