// SPDX-License-Identifier: MIT
#include "core/held_source.h"

namespace zelvo {

// Passes over what lies before from, then reads block by block into buffer and appends each block
// to the spill; a failed read ends the copy at once.
ReadStatus HoldStream(InputFile *stream, uint64_t from, uint64_t to, uint8_t *buffer,
                      SpillFile *spill, bool *spillFailed) {
  *spillFailed = false;
  const ReadStatus passed = stream->SkipTo(from);
  if (passed != ReadStatus::kOk) {
    return passed;
  }
  for (uint64_t at = from; at < to;) {
    const uint64_t left = to - at;
    // The last block may be shorter: 300 KiB go as 128, 128 and 44.
    const size_t block = static_cast<size_t>(left < kHoldBlockBytes ? left : kHoldBlockBytes);
    const ReadStatus read = stream->ReadExact(buffer, block);
    if (read != ReadStatus::kOk) {
      return read;
    }
    if (!*spillFailed) {
      *spillFailed = !(spill->Created() || spill->Create()) || !spill->Append(buffer, block);
    }
    at += block;
  }
  return ReadStatus::kOk;
}

}  // namespace zelvo
