// SPDX-License-Identifier: MIT
// What the progress line measures beyond the batch's own counts: the
// terminal's width and the bytes the process has read.
#ifndef ZELVO_TOOLS_PROGRESS_MEASURES_H
#define ZELVO_TOOLS_PROGRESS_MEASURES_H

#include <cstdint>

namespace zelvo_tool {

// Columns of the terminal on standard error now (it may be resized), or 0
// when unknown.
unsigned StandardErrorColumns();

// Bytes this process has read so far, every thread's reads counted (on
// Linux /proc/self/io's rchar); false where the system does not say.
bool BytesReadSoFar(uint64_t *bytes);

}  // namespace zelvo_tool

#endif
