// SPDX-License-Identifier: MIT
#include "single_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ZelvoResizer.h"
#include "file_names.h"
#include "tool_arguments.h"
#include "tool_messages.h"

#if !defined(_WIN32)
#include <fcntl.h>

#include <cerrno>

#include "posix/standard_stream_relay_posix.h"
#endif

namespace zelvo_tool {

namespace {

const char kStandardInput[] = "standard input";
const char kStandardOutput[] = "standard output";

struct SingleFile {
  std::string source;       // as given: "-" is standard input
  std::string destination;  // "-" is standard output
  int32_t percent;
};

// Reads the command line into file, or prints why it is wrong and returns 2.
int ParseSingleFile(int argc, char **argv, SingleFile *file) {
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
    first = 2;
  }
  if (argc - first != 3) {
    return UsageError(argc - first < 3 ? "missing arguments" : "too many arguments");
  }
  file->source = argv[first];
  file->destination = argv[first + 1];
  if (!ParsePercent(argv[first + 2], &file->percent)) {
    return UsageError("PERCENT must be a whole number from -2147483648 to 2147483647");
  }
  return 0;
}

// The library's status, once the paths are known to convert.
int32_t Resize(const std::string &source, const std::string &destination, int32_t percent) {
  PathString source16;
  PathString destination16;
  ToPathString(source, &source16);
  ToPathString(destination, &destination16);
  return BitmapResize(source16.c_str(), destination16.c_str(), percent);
}

bool ValidNames(const SingleFile &file) {
  PathString ignored;
  return ToPathString(file.source, &ignored) && ToPathString(file.destination, &ignored);
}

#if defined(_WIN32)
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
  std::fputs(
      FailureLine(file.source, file.destination, file.percent, status, file.destination).c_str(),
      stderr);
  return 1;
}
#else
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

// A closed standard descriptor would be taken by the relay's own pipe.
bool StandardStreamsOpen(const SingleFile &file) {
  const int streams[] = {file.source == "-" ? 0 : -1, file.destination == "-" ? 1 : -1};
  for (const int fd : streams) {
    if (fd >= 0 && fcntl(fd, F_GETFD) < 0) {
      std::fputs(FileLine(fd == 0 ? kStandardInput : kStandardOutput, std::strerror(errno)).c_str(),
                 stderr);
      return false;
    }
  }
  return true;
}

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
#endif

}  // namespace

int RunSingleFile(int argc, char **argv) {
  SingleFile file{};
  const int status = ParseSingleFile(argc, argv, &file);
  if (status != 0) {
    return status;
  }
  if (!ValidNames(file)) {
    return UsageError("file names must be valid UTF-8");
  }
  return ResizeNamedFiles(file);
}

}  // namespace zelvo_tool
