// SPDX-License-Identifier: MIT
// A stream that cannot be read in the order its destination needs (a
// top-down pipe into a pipe, whose first rows belong at the end) is held on
// disk, not in memory: its bytes are copied into a spill file as they
// arrive, and the stretch then reads them back from there at any offset,
// as from a file. Only what arrived is held, so a stream that claims more
// than it gives costs what it gave.
#ifndef ZELVO_RESIZE_CORE_HELD_SOURCE_H
#define ZELVO_RESIZE_CORE_HELD_SOURCE_H

#include <cstddef>
#include <cstdint>

#include "file/input_file.h"
#include "file/spill_file.h"

namespace zelvo {

// Blocks the stream is copied in.
constexpr size_t kHoldBlockBytes = size_t{128} << 10;

// Copies the bytes [from, to) of stream, read no further than from yet,
// into spill (made when the first of them arrives) through buffer, which
// holds kHoldBlockBytes; what lies before from is passed over. kOk when
// the stream gave them all, kEndOfFile when it ended first, kError when a
// read failed (stream->Error() says why). A spill that cannot be made or
// written sets *spillFailed (spill->Error() says why) and the stream is
// still read to its end, so one cut short is told apart all the same.
ReadStatus HoldStream(InputFile *stream, uint64_t from, uint64_t to, uint8_t *buffer,
                      SpillFile *spill, bool *spillFailed);

}  // namespace zelvo

#endif
