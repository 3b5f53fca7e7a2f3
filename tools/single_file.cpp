// SPDX-License-Identifier: MIT
#include "single_file.h"

#include <cstring>
#include <string>

#include "ZelvoResizer.h"
#include "file_names.h"
#include "single_file_streams.h"
#include "tool_arguments.h"

namespace zelvo_tool {

// The library's status, once the paths are known to convert.
int32_t Resize(const std::string &source, const std::string &destination, int32_t percent) {
  PathString source16;
  PathString destination16;
  // The results of both conversions are dropped here, so a caller must have had ValidNames, or the
  // same check, succeed first.
  ToPathString(source, &source16);
  ToPathString(destination, &destination16);
  return BitmapResize(source16.c_str(), destination16.c_str(), percent);
}

namespace {

// Reads the command line into file, or prints why it is wrong and returns 2.
int ParseSingleFile(int argc, char **argv, SingleFile *file) {
  int first = 1;
  // Just a leading "--" is skipped, so "-- a b 50" has argc 5 and first 2, which leaves the three
  // arguments wanted. Anywhere later it counts as an argument itself.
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

// Tries both conversions for their result alone, which is why one scratch string serves for both.
bool ValidNames(const SingleFile &file) {
  PathString ignored;
  return ToPathString(file.source, &ignored) && ToPathString(file.destination, &ignored);
}

}  // namespace

int RunSingleFile(int argc, char **argv) {
  SingleFile file{};
  const int status = ParseSingleFile(argc, argv, &file);
  if (status != 0) {
    return status;
  }
  // Checked before any file is touched, because Resize has no way to report a name that does not
  // convert.
  if (!ValidNames(file)) {
    return UsageError("file names must be valid UTF-8");
  }
  return ResizeNamedFiles(file);
}

}  // namespace zelvo_tool
