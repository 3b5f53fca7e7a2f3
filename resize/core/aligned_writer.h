// SPDX-License-Identifier: MIT
// Writes to the destination gathered into whole blocks at aligned file
// offsets: the headers with the first pixels up to the first block
// boundary in one write, then whole blocks, whatever the size of the bands
// handed in. A write that does not continue the block being gathered (rows
// alike written at several places, a walk that skips about) sends what was
// gathered first, so any order comes out right, only in more writes.
#ifndef ZELVO_RESIZE_CORE_ALIGNED_WRITER_H
#define ZELVO_RESIZE_CORE_ALIGNED_WRITER_H

#include <cstddef>
#include <cstdint>

#include "core/aligned_buffer.h"

namespace zelvo {

// Destination writes are whole blocks of this size at multiples of it:
// page and extent boundaries of every common file system fall on them.
constexpr uint64_t kWriteBlockBytes = uint64_t{256} << 10;

// Where the writer sends its blocks: false when a write failed.
struct WriteSink {
  bool (*write)(void *context, uint64_t offset, const uint8_t *data, size_t size);
  void *context;
};

class AlignedWriter {
 public:
  explicit AlignedWriter(WriteSink sink) : sink_(sink) {}

  // A block for a file of fileSize bytes, or less for a file smaller than
  // one; head (at most a block, kept by the caller until Finish) is the
  // file's first bytes, sent with the first block. False when memory is short.
  bool Reserve(uint64_t fileSize, const uint8_t *head, size_t headSize);

  // Makes room for bands made straight into the block, each at most
  // spanBytes and continuing the last, the last keptBytes of each still
  // readable at Held once a whole block has gone out (a row may be a copy
  // of the row made before it). False when memory is short.
  bool ReserveSpans(size_t spanBytes, size_t keptBytes);

  // Where the size bytes at offset are to be made (then handed in with
  // Made), or null for writes down the file or sizes past ReserveSpans'.
  uint8_t *Span(uint64_t offset, size_t size);

  // The span at offset, of size bytes, is made: whole blocks go out, the
  // rest moves to the block's start. False once a write to the sink failed.
  bool Made(uint64_t offset, size_t size);

  // Where the byte at offset, among the last keptBytes made, is now.
  const uint8_t *Held(uint64_t offset) const;

  // Whether the writes to come go down the file, each ending where the
  // last one started: blocks are then gathered from their end.
  void SetDownward(bool downward) { downward_ = downward; }

  // size bytes at offset. False once a write to the sink failed.
  bool Write(uint64_t offset, const uint8_t *data, size_t size);

  // Sends what is gathered (the head only if the first block took it).
  bool Flush();

  // Gives the block back and drops the head: the destination is written by
  // other means, the head among what they send. Finish then sends nothing.
  void Release();

  // Sends what is gathered, and the head if no first block took it.
  bool Finish();

 private:
  bool WriteInBlock(uint64_t offset, const uint8_t *data, size_t size);
  bool Send(uint64_t offset, const uint8_t *data, size_t size);
  bool SendGathered();
  void TakeHead();

  WriteSink sink_;
  bool SendWholeBlock();

  AlignedBuffer block_;
  uint8_t *base_ = nullptr;  // the block's first byte, after room for what is kept
  size_t keptRoom_ = 0;
  size_t spanRoom_ = 0;
  size_t kept_ = 0;
  uint64_t capacity_ = 0;
  const uint8_t *head_ = nullptr;
  size_t headSize_ = 0;
  bool headPending_ = false;
  uint64_t blockStart_ = 0;  // the block gathered: [blockStart_ + low_, blockStart_ + high_)
  uint64_t low_ = 0;
  uint64_t high_ = 0;
  bool downward_ = false;
  bool failed_ = false;
};

}  // namespace zelvo

#endif
