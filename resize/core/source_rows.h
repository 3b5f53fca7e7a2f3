// SPDX-License-Identifier: MIT
// The source rows a stretch samples, read as it needs them: each sampled
// row once, nearby ones together in one read, never the whole image, and
// of a row wider than a run only the span of columns a piece samples.
#ifndef ZELVO_RESIZE_CORE_SOURCE_ROWS_H
#define ZELVO_RESIZE_CORE_SOURCE_ROWS_H

#include <cstddef>
#include <cstdint>

#include "core/aligned_buffer.h"
#include "core/bitmap_records.h"
#include "core/row_walk.h"
#include "core/source_geometry.h"
#include "file/input_file.h"
#include "file/spill_file.h"

namespace zelvo {

// Reads a judged source through the open its headers were read from.
// Bytes a row shares with the headers (bfOffBits below 54) come from the
// header bytes already read, so a pipe, which cannot go back, gives what a
// file gives.
class SourceRows {
 public:
  SourceRows(InputFile *file, const uint8_t headers[kHeadersSize], const SourceGeometry &geometry)
      : file_(file), headers_(headers), geometry_(geometry) {}

  // The run buffer, kRunBytes and one byte; false when memory is short.
  bool Reserve();

  // From now on the pixels come from held, which holds the file's bytes
  // from offset heldFrom on (the stream having been copied there whole).
  void ReadFromHeld(SpillFile *held, uint64_t heldFrom) {
    held_ = held;
    heldFrom_ = heldFrom;
  }

  // size bytes at offset of the file.
  ReadStatus Read(uint64_t offset, uint8_t *buffer, size_t size);

  // The pixels of the source row that step of walk samples, a row of at
  // most kRunBytes. When that row is not held, the run is refilled from it
  // with the rows that later steps sample, while the gap to each is small
  // and the run has room.
  ReadStatus RowOf(const RowWalk &walk, uint64_t step, const uint8_t **row);

  // The pixels of columns [firstColumn, firstColumn + columns) of the file
  // row fileRow, at most kRunBytes, read in one go into the run buffer;
  // columns the last span of the same row held are taken from it.
  ReadStatus Span(uint64_t fileRow, uint64_t firstColumn, uint64_t columns, const uint8_t **span);

 private:
  uint64_t RunReach(const RowWalk &walk, uint64_t step) const;
  uint64_t WindowEnd(const RowWalk &walk, uint64_t start) const;
  void AdviseAhead(const RowWalk &walk, uint64_t step);
  void AdviseRows(uint64_t first, uint64_t last);

  InputFile *file_;
  SpillFile *held_ = nullptr;
  uint64_t heldFrom_ = 0;
  const uint8_t *headers_;
  SourceGeometry geometry_;
  AlignedBuffer run_;
  uint64_t capacity_ = 0;
  uint64_t runLow_ = 0;            // first source row held
  uint64_t runRows_ = 0;           // rows held from runLow_ on
  uint64_t spanRow_ = UINT64_MAX;  // the file row of the span held, if any
  uint64_t spanFirst_ = 0;         // its columns [spanFirst_, spanEnd_)
  uint64_t spanEnd_ = 0;
  uint64_t advisedStep_ = 0;  // the steps before it were asked for ahead
  uint64_t refreshStep_ = 0;  // a run read from this step on asks for more
};

}  // namespace zelvo

#endif
