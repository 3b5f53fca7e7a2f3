// SPDX-License-Identifier: MIT
// The single-file form's resize, with "-" for standard input or output as
// far as the system allows it: one implementation per system, in posix/
// and windows/.
#ifndef ZELVO_TOOLS_SINGLE_FILE_STREAMS_H
#define ZELVO_TOOLS_SINGLE_FILE_STREAMS_H

#include <cstdint>
#include <string>

#include "tool_arguments.h"

namespace zelvo_tool {

// As given on the command line: "-" is standard input or output.
using SingleFile = SingleFileOptions;

// The library's status, once the paths are known to convert, and the
// system's code it left (LastSystemError) in *systemError.
int32_t Resize(const std::string &source, const std::string &destination, int32_t percent,
               uint32_t *systemError);

// Resizes file, printing why it failed: the exit status.
int ResizeNamedFiles(const SingleFile &file);

}  // namespace zelvo_tool

#endif
