// SPDX-License-Identifier: MIT
// zelvo-resize -p PERCENT -o FOLDER [OPTIONS] [SOURCE...]: many files, on
// a fixed set of worker threads fed through a bounded queue.
#ifndef ZELVO_TOOLS_BATCH_RUNNER_H
#define ZELVO_TOOLS_BATCH_RUNNER_H

#include "tool_arguments.h"

namespace zelvo_tool {

// The batch form's exit status: 0 no file failed, 1 some did, 2 bad
// arguments (FOLDER or a list that cannot be used), 130 interrupted.
int RunBatch(const BatchOptions &options);

}  // namespace zelvo_tool

#endif
