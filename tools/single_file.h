// SPDX-License-Identifier: MIT
// zelvo-resize SOURCE DESTINATION PERCENT: one file.
#ifndef ZELVO_TOOLS_SINGLE_FILE_H
#define ZELVO_TOOLS_SINGLE_FILE_H

namespace zelvo_tool {

// The single-file form's exit status: 0 done, 1 not resized, 2 bad arguments.
int RunSingleFile(int argc, char **argv);

}  // namespace zelvo_tool

#endif
