// SPDX-License-Identifier: MIT
// zelvo-resize SOURCE DESTINATION PERCENT: one file.
#ifndef ZELVO_TOOLS_SINGLE_FILE_H
#define ZELVO_TOOLS_SINGLE_FILE_H

#include "tool_arguments.h"

namespace zelvo_tool {

// The single-file form's exit status: 0 done, 1 not resized, 2 bad arguments.
int RunSingleFile(const SingleFileOptions &options);

}  // namespace zelvo_tool

#endif
