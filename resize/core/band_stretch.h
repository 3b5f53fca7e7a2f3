// SPDX-License-Identifier: MIT
// The stretch of a source onto a destination, one band of consecutive
// destination rows at a time: nearest pixel at pixel centres, each band
// laid out as those rows lie in the destination file (bottom row first,
// rows at the destination stride, filler bytes zero).
#ifndef ZELVO_RESIZE_CORE_BAND_STRETCH_H
#define ZELVO_RESIZE_CORE_BAND_STRETCH_H

#include <cstdint>
#include <memory>

#include "core/row_walk.h"
#include "core/source_geometry.h"
#include "core/source_rows.h"

namespace zelvo {

struct DestinationGeometry {
  uint64_t width;
  uint64_t height;
  uint64_t stride;
  uint64_t rowBytes;         // 3 * width
  uint64_t bandRows;         // rows of a full band
  uint64_t bandBytes;        // bandRows * stride
  uint64_t pixelArrayBytes;  // stride * height, below 4 GiB by the format
};

// Fills *geometry for a width x height destination (its pixel array
// already checked against the format's 32-bit sizes), made in bands. False
// when a band or the column map is too large for a size_t.
bool MakeDestinationGeometry(uint64_t width, uint64_t height, DestinationGeometry *geometry);

// One band: the walk's steps [firstStep, firstStep + rows), which make the
// destination rows [lowRow, lowRow + rows).
struct Band {
  uint64_t firstStep;
  uint64_t rows;
  uint64_t lowRow;
};

// Band number index of a walk cut into bands of geometry.bandRows rows.
Band BandOf(const RowWalk &walk, const DestinationGeometry &geometry, uint64_t index);

class BandStretch {
 public:
  BandStretch(const SourceGeometry &source, const DestinationGeometry &destination,
              const RowWalk &walk, SourceRows *rows)
      : source_(source), destination_(destination), walk_(walk), rows_(rows) {}

  // The column map; false when memory is short.
  bool Reserve();

  // Makes band's rows into pixels, which holds band.rows rows at the
  // destination stride and was zeroed when allocated; filler bytes are
  // never written but by the whole-row path, which clears them again.
  ReadStatus Fill(const Band &band, uint8_t *pixels);

 private:
  ReadStatus FillKeptRows(const Band &band, uint8_t *pixels);
  void SampleRow(const uint8_t *from, uint8_t *to) const;

  SourceGeometry source_;
  DestinationGeometry destination_;
  RowWalk walk_;
  SourceRows *rows_;
  std::unique_ptr<uint32_t[]> columns_;  // source column of each destination column
  uint64_t previousSourceRow_ = UINT64_MAX;
  const uint8_t *previousRow_ = nullptr;  // the row made from it, in this band or the last
};

}  // namespace zelvo

#endif
