// SPDX-License-Identifier: MIT
// Rows of the destination, walked up the file, sent as whole aligned blocks
// gathered from where the rows lie: each row made once into a small ring,
// a row taken again (an image enlarged in height repeats its rows) sent
// from the same bytes, and nothing copied into a block. The writes are
// those of AlignedWriter: the headers with the first pixels up to the first
// block boundary, then whole blocks at multiples of kWriteBlockBytes.
#ifndef ZELVO_RESIZE_CORE_GATHERED_ROWS_H
#define ZELVO_RESIZE_CORE_GATHERED_ROWS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/aligned_buffer.h"
#include "core/byte_run.h"

namespace zelvo {

// Rows at least this long are gathered: a block then takes a few dozen
// runs at most, well inside what one gathered write of any system takes.
constexpr uint64_t kMinGatheredStride = 4096;

// Where the gathered blocks go: the runs one after another from offset.
// False when the write failed.
struct GatherSink {
  bool (*write)(void *context, uint64_t offset, const ByteRun *runs, size_t count);
  void *context;
};

class GatheredRows {
 public:
  explicit GatheredRows(GatherSink sink) : sink_(sink) {}

  // Room for rows of stride bytes (at least kMinGatheredStride, at most a
  // block) after head, the file's first headSize bytes, which the caller
  // keeps until Finish. False when memory is short.
  bool Reserve(uint64_t stride, const uint8_t *head, size_t headSize);

  // Where the next row is to be made, stride bytes; then Made.
  uint8_t *NextRow() { return ring_.get() + next_ * stride_; }

  // The row at NextRow is made and follows the last one in the file.
  bool Made();

  // The last row made is taken again as the next row of the file.
  bool Repeated();

  // Sends what is gathered, the head only with a row. False once a write to
  // the sink failed.
  bool Finish();

 private:
  bool Append(const uint8_t *row);
  void AddRun(const uint8_t *data, size_t size);
  bool Send();

  GatherSink sink_;
  AlignedBuffer ring_;
  size_t stride_ = 0;
  size_t slots_ = 0;
  size_t next_ = 0;  // the slot NextRow gives
  const uint8_t *last_ = nullptr;
  std::vector<ByteRun> runs_;  // the block gathered, from blockStart_
  uint64_t blockStart_ = 0;
  uint64_t gathered_ = 0;  // bytes in runs_
  bool failed_ = false;
};

}  // namespace zelvo

#endif
