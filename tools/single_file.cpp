#include "single_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ZelvoResizer.h"
#include "tool_arguments.h"
#include "tool_messages.h"
#include "tool_platform.h"

namespace zelvo_tool {

namespace {

const char kStandardInput[] = "standard input";
const char kStandardOutput[] = "standard output";

// The file the library is given for a name on the command line: "-" is a
// standard stream, reached through its /dev name (the library reads a pipe
// through one open and writes a pipe's bytes in place).
bool LibraryPath(const std::string &name, const char *streamPath, PathString *path) {
  return ToPathString(name == "-" ? std::string(streamPath) : name, path);
}

}  // namespace

int RunSingleFile(int argc, char **argv) {
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--") == 0) {
    first = 2;
  }
  if (argc - first != 3) {
    return UsageError(argc - first < 3 ? "missing arguments" : "too many arguments");
  }
  const std::string source = argv[first];
  const std::string destination = argv[first + 1];
  int32_t percent = 0;
  if (!ParsePercent(argv[first + 2], &percent)) {
    return UsageError("PERCENT must be a whole number from -2147483648 to 2147483647");
  }
#if defined(_WIN32)
  if (source == "-" || destination == "-") {
    // Windows has no file name for a standard handle that the library's
    // open and replace would treat as a stream.
    return UsageError(
        "- for standard input or output is not supported on Windows; name a file "
        "(.\\- for one called -)");
  }
#endif
  PathString source16;
  PathString destination16;
  if (!LibraryPath(source, "/dev/stdin", &source16) ||
      !LibraryPath(destination, "/dev/stdout", &destination16)) {
    return UsageError("file names must be valid UTF-8");
  }
  const int32_t status = BitmapResize(source16.c_str(), destination16.c_str(), percent);
  if (status == ZELVO_STATUS_DONE) {
    return 0;
  }
  const std::string line = FailureLine(source == "-" ? kStandardInput : source,
                                       destination == "-" ? kStandardOutput : destination, percent,
                                       status, destination == "-" ? "/dev/stdout" : destination);
  std::fputs(line.c_str(), stderr);
  return 1;
}

}  // namespace zelvo_tool
