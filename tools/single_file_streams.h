// SPDX-License-Identifier: MIT
// The single-file form's resize, with "-" for standard input or output as
// far as the system allows it: one implementation per system, in posix/
// and windows/.
#ifndef ZELVO_TOOLS_SINGLE_FILE_STREAMS_H
#define ZELVO_TOOLS_SINGLE_FILE_STREAMS_H

#include <cstdint>
#include <string>

namespace zelvo_tool {

struct SingleFile {
  std::string source;       // as given: "-" is standard input
  std::string destination;  // "-" is standard output
  int32_t percent;
};

// The library's status, once the paths are known to convert.
int32_t Resize(const std::string &source, const std::string &destination, int32_t percent);

// Resizes file, printing why it failed: the exit status.
int ResizeNamedFiles(const SingleFile &file);

}  // namespace zelvo_tool

#endif
