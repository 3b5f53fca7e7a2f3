// SPDX-License-Identifier: MIT
// The stretch of a source onto a destination, one band at a time: nearest
// pixel at pixel centres, each band laid out as its bytes lie in the
// destination file (bottom row first, rows at the destination stride,
// filler bytes zero). A band is a run of consecutive whole rows while rows
// are small, and a piece of a row's columns when they are not, so nothing
// a stretch holds grows with the image's width or height.
#ifndef ZELVO_RESIZE_CORE_BAND_STRETCH_H
#define ZELVO_RESIZE_CORE_BAND_STRETCH_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/row_walk.h"
#include "core/sampling.h"
#include "core/source_geometry.h"
#include "core/source_rows.h"
#include "core/stretch_kernel.h"

namespace zelvo {

struct DestinationGeometry {
  uint64_t width;
  uint64_t height;
  uint64_t stride;
  uint64_t rowBytes;         // 3 * width
  bool wholeRows;            // bands of whole rows; otherwise pieces of rows
  uint64_t bandRows;         // rows of a full band of whole rows
  uint64_t pieceColumns;     // columns of a full piece (the width when rows are whole)
  uint64_t bandBytes;        // the largest band: bandRows rows, or a piece with the filler
  uint64_t pixelArrayBytes;  // stride * height, below 4 GiB by the format
};

// Fills *geometry for a width x height destination of source (its pixel
// array already checked against the format's 32-bit sizes). Every buffer
// it sizes is at most a few hundred KiB, whatever the shape.
bool MakeDestinationGeometry(uint64_t width, uint64_t height, const SourceGeometry &source,
                             DestinationGeometry *geometry);

// One band: the walk's steps [firstStep, firstStep + rows), which make the
// destination rows [lowRow, lowRow + rows), over the columns [firstColumn,
// firstColumn + columns). Whole rows: consecutive rows, written as one
// block. A piece: rows that sample the same source row, so all alike, each
// written from the one piece made.
struct Band {
  uint64_t firstStep;
  uint64_t rows;
  uint64_t lowRow;
  uint64_t firstColumn;
  uint64_t columns;
};

// Band number index of a walk cut into bands of geometry.bandRows whole rows.
Band BandOf(const RowWalk &walk, const DestinationGeometry &geometry, uint64_t index);

// Piece number piece of the rows [firstStep, firstStep + rows) of a walk.
Band PieceOf(const RowWalk &walk, const DestinationGeometry &geometry, uint64_t firstStep,
             uint64_t rows, uint64_t piece);

// The bytes a band's block covers in the file, and where the block of its
// row number row (0 for whole rows, which are one block) starts there.
size_t BandBlockBytes(const DestinationGeometry &geometry, const Band &band);
uint64_t BandBlockOffset(const DestinationGeometry &geometry, const Band &band, uint64_t row);

class BandStretch {
 public:
  BandStretch(const SourceGeometry &source, const DestinationGeometry &destination,
              const RowWalk &walk, SourceRows *rows)
      : source_(source), destination_(destination), walk_(walk), rows_(rows) {}

  // The column map; false when memory is short.
  bool Reserve();

  // Makes band's block into pixels, which holds geometry.bandBytes; bands
  // of whole rows clear each row's filler, pieces write theirs as zeros
  // into a buffer zeroed when allocated.
  ReadStatus Fill(const Band &band, uint8_t *pixels);

  // Makes the row of the walk's step into row (geometry.stride bytes, the
  // filler cleared), for rows of the whole width walked one at a time;
  // when it samples the same source row as the one made before, *repeated
  // is set and row is left as it was.
  ReadStatus FillRow(uint64_t step, uint8_t *row, bool *repeated);

  // The last row made has moved to row, where the next band may copy it.
  void PreviousRowMoved(const uint8_t *row) { previousRow_ = row; }

 private:
  ReadStatus FillKeptRows(const Band &band, uint8_t *pixels);
  ReadStatus MakeRow(uint64_t step, uint64_t sourceRow, uint8_t *to);
  ReadStatus FillWholeRows(const Band &band, uint8_t *pixels);
  ReadStatus FillPiece(const Band &band, uint8_t *pixels);
  void MapPiece(const Band &band, uint64_t first);

  SourceGeometry source_;
  DestinationGeometry destination_;
  RowWalk walk_;
  SourceRows *rows_;
  // Source column of each destination column of a piece, from the first
  // source column the piece samples.
  std::unique_ptr<uint32_t[]> columns_;
  StretchRowFunction stretchRow_ = StretchRowPortable;
  uint64_t mapFirstColumn_ = UINT64_MAX;  // the piece the map was made for
  uint64_t mapColumns_ = 0;               // and its columns
  uint64_t columnPeriod_ = 1;             // ColumnPeriod of the two widths
  ColumnSteps steps_{};                   // where the last map made ended
  uint64_t previousSourceRow_ = UINT64_MAX;
  const uint8_t *previousRow_ = nullptr;  // the row made from it, in this band or the last
};

}  // namespace zelvo

#endif
