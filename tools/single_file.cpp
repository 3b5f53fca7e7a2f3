// SPDX-License-Identifier: MIT
#include "single_file.h"

#include <string>

#include "ZelvoResizer.h"
#include "file_names.h"
#include "name_quoting.h"
#include "single_file_streams.h"
#include "system_reason.h"
#include "tool_arguments.h"

namespace zelvo_tool {

// The library's status, once the paths are known to convert.
int32_t Resize(const std::string &source, const std::string &destination, int32_t percent,
               uint32_t *systemError) {
  PathString source16;
  PathString destination16;
  ToPathString(source, &source16);
  ToPathString(destination, &destination16);
  const int32_t status = BitmapResize(source16.c_str(), destination16.c_str(), percent);
  *systemError = LastSystemError();
  return status;
}

namespace {

bool ValidNames(const SingleFile &file) {
  PathString ignored;
  return ToPathString(file.source, &ignored) && ToPathString(file.destination, &ignored);
}

// A DESTINATION that is a folder gets the source's file name in it, as cp
// does: false after printing why there is none to give.
bool IntoFolder(SingleFile *file) {
  if (file->destination == "-" || !IsFolder(file->destination)) {
    return true;
  }
  const std::string name = file->source == "-" ? std::string() : FileNamePart(file->source);
  if (name.empty() || name == "." || name == "..") {
    ArgumentError(QuotedName(file->destination) + ": is a folder, and " +
                  (file->source == "-" ? std::string("standard input") : QuotedName(file->source)) +
                  " has no file name to give the copy in it");
    return false;
  }
  const std::string destination = JoinPath(file->destination, name);
  // As cp refuses: resizing a file over itself is asked for by naming it
  // twice, never by naming the folder it is in.
  if (SameFile(file->source, destination)) {
    ArgumentError(QuotedName(file->source) + " and " + QuotedName(destination) +
                  " are the same file");
    return false;
  }
  file->destination = destination;
  return true;
}

}  // namespace

int RunSingleFile(const SingleFileOptions &options) {
  SingleFile file = options;
  if (!ValidNames(file)) {
    return UsageError("file names must be valid UTF-8");
  }
  if (!IntoFolder(&file)) {
    return 2;
  }
  return ResizeNamedFiles(file);
}

}  // namespace zelvo_tool
