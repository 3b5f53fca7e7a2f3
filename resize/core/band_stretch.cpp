// SPDX-License-Identifier: MIT
#include "core/band_stretch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/bitmap_records.h"
#include "core/checked_size.h"
#include "core/sampling.h"
#include "core/stretch_kernel.h"

namespace zelvo {

bool MakeDestinationGeometry(uint64_t width, uint64_t height, const SourceGeometry &source,
                             DestinationGeometry *geometry) {
  std::memset(geometry, 0, sizeof *geometry);
  geometry->width = width;
  geometry->height = height;
  geometry->stride = RowStride(width);
  geometry->rowBytes = 3 * width;
  geometry->wholeRows = RowsFitWhole(source.rowBytes, geometry->stride);
  if (geometry->wholeRows) {
    geometry->bandRows = BandRows(geometry->stride, height);
    geometry->pieceColumns = width;
    geometry->bandBytes = geometry->bandRows * geometry->stride;  // at most kBandBytes
  } else {
    geometry->bandRows = 1;
    geometry->pieceColumns = PieceColumns(width, source.width);
    geometry->bandBytes = 3 * geometry->pieceColumns + (geometry->stride - geometry->rowBytes);
  }
  return CheckedMultiply(geometry->stride, height, UINT64_MAX, &geometry->pixelArrayBytes);
}

Band BandOf(const RowWalk &walk, const DestinationGeometry &geometry, uint64_t index) {
  Band band{};
  band.firstStep = index * geometry.bandRows;
  band.rows = std::min(geometry.bandRows, walk.height - band.firstStep);
  band.lowRow = walk.destinationOrder ? band.firstStep : walk.height - band.firstStep - band.rows;
  band.columns = geometry.width;
  return band;
}

Band PieceOf(const RowWalk &walk, const DestinationGeometry &geometry, uint64_t firstStep,
             uint64_t rows, uint64_t piece) {
  Band band{};
  band.firstStep = firstStep;
  band.rows = rows;
  band.lowRow = walk.destinationOrder ? firstStep : walk.height - firstStep - rows;
  band.firstColumn = piece * geometry.pieceColumns;
  band.columns = std::min(geometry.pieceColumns, geometry.width - band.firstColumn);
  return band;
}

size_t BandBlockBytes(const DestinationGeometry &geometry, const Band &band) {
  if (geometry.wholeRows) {
    return static_cast<size_t>(band.rows * geometry.stride);
  }
  const bool lastPiece = band.firstColumn + band.columns == geometry.width;
  return static_cast<size_t>(3 * band.columns +
                             (lastPiece ? geometry.stride - geometry.rowBytes : 0));
}

uint64_t BandBlockOffset(const DestinationGeometry &geometry, const Band &band, uint64_t row) {
  return kHeadersSize + (band.lowRow + row) * geometry.stride + 3 * band.firstColumn;
}

namespace {

// Whether map takes each source pixel twice, from the first.
bool TakesEachPixelTwice(const uint32_t *map, uint64_t entries) {
  for (uint64_t k = 0; k < entries; ++k) {
    if (map[k] != k / 2) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool BandStretch::Reserve() {
  if (destination_.width == source_.width) {
    return true;
  }
  const StretchKernel kernel = ChosenStretchKernel();
  stretchRow_ = kernel.row;
  const uint64_t entries = destination_.pieceColumns;  // a few hundred KiB at most
  columns_.reset(new (std::nothrow) uint32_t[static_cast<size_t>(entries)]);
  if (!columns_) {
    return false;
  }
  columnPeriod_ = ColumnPeriod(destination_.width, source_.width);
  if (destination_.wholeRows) {
    MapColumns(0, entries, destination_.width, source_.width, 0, columns_.get());
    mapFirstColumn_ = 0;
    if (kernel.doubling != nullptr && TakesEachPixelTwice(columns_.get(), entries)) {
      stretchRow_ = kernel.doubling;
    }
  }
  return true;
}

// The image kept at its size: the band's rows are consecutive source rows,
// read in one go (without the filler the file may lack after its last row)
// and put in destination order, the filler then cleared.
ReadStatus BandStretch::FillKeptRows(const Band &band, uint8_t *pixels) {
  const uint64_t stride = destination_.stride;
  const uint64_t low = source_.bottomUp ? band.lowRow : walk_.height - band.lowRow - band.rows;
  const size_t bytes = static_cast<size_t>((band.rows - 1) * stride + destination_.rowBytes);
  const ReadStatus status = rows_->Read(SourceRowOffset(source_, low, 0), pixels, bytes);
  if (status != ReadStatus::kOk) {
    return status;
  }
  const size_t rowSize = static_cast<size_t>(stride);
  if (!source_.bottomUp) {
    for (uint64_t top = 0, bottom = band.rows - 1; top < bottom; ++top, --bottom) {
      std::swap_ranges(pixels + top * rowSize, pixels + (top + 1) * rowSize,
                       pixels + bottom * rowSize);
    }
  }
  const size_t filler = rowSize - static_cast<size_t>(destination_.rowBytes);
  for (uint64_t row = 0; filler > 0 && row < band.rows; ++row) {
    std::memset(pixels + (row + 1) * rowSize - filler, 0, filler);
  }
  return ReadStatus::kOk;
}

// Makes the row of the walk's step, sampling sourceRow, into to, its
// filler cleared.
ReadStatus BandStretch::MakeRow(uint64_t step, uint64_t sourceRow, uint8_t *to) {
  const size_t rowBytes = static_cast<size_t>(destination_.rowBytes);
  const size_t filler = static_cast<size_t>(destination_.stride) - rowBytes;
  ReadStatus status = ReadStatus::kOk;
  if (destination_.width == source_.width) {
    // Exactly the row's pixels, the filler cleared below.
    status = rows_->Read(SourceRowOffset(source_, sourceRow, 0), to, rowBytes);
  } else {
    const uint8_t *from = nullptr;
    status = rows_->RowOf(walk_, step, &from);
    if (status == ReadStatus::kOk) {
      stretchRow_(from, columns_.get(), static_cast<size_t>(destination_.width), to);
    }
  }
  if (filler > 0) {
    std::memset(to + rowBytes, 0, filler);
  }
  return status;
}

ReadStatus BandStretch::FillWholeRows(const Band &band, uint8_t *pixels) {
  const size_t rowBytes = static_cast<size_t>(destination_.rowBytes);
  const size_t filler = static_cast<size_t>(destination_.stride) - rowBytes;
  for (uint64_t step = band.firstStep; step < band.firstStep + band.rows; ++step) {
    const uint64_t sourceRow = walk_.SourceRow(step);
    uint8_t *to = pixels + static_cast<size_t>((walk_.DestinationRow(step) - band.lowRow) *
                                               destination_.stride);
    if (sourceRow == previousSourceRow_) {
      // The row made last is still where it was made, in this band or
      // where the last band left it (or PreviousRowMoved put it): a band's
      // first row lands elsewhere, unless bands are one row and it is
      // already there.
      if (to != previousRow_) {
        std::memcpy(to, previousRow_, rowBytes);
        if (filler > 0) {
          std::memset(to + rowBytes, 0, filler);
        }
      }
    } else {
      const ReadStatus status = MakeRow(step, sourceRow, to);
      if (status != ReadStatus::kOk) {
        return status;
      }
    }
    previousSourceRow_ = sourceRow;
    previousRow_ = to;
  }
  return ReadStatus::kOk;
}

ReadStatus BandStretch::FillRow(uint64_t step, uint8_t *row, bool *repeated) {
  const uint64_t sourceRow = walk_.SourceRow(step);
  *repeated = sourceRow == previousSourceRow_;
  if (*repeated) {
    return ReadStatus::kOk;
  }
  previousSourceRow_ = sourceRow;
  return MakeRow(step, sourceRow, row);
}

// The map of a piece whose first source column is first. The map held
// serves every piece a whole number of column periods from the one it was
// made for (pieces are cut so, where a period fits in one), otherwise it is
// made, going on from where the last one made ended when the piece follows
// it.
void BandStretch::MapPiece(const Band &band, uint64_t first) {
  const bool samePhase = mapFirstColumn_ != UINT64_MAX &&
                         mapFirstColumn_ % columnPeriod_ == band.firstColumn % columnPeriod_;
  if (samePhase && band.columns <= mapColumns_) {
    return;
  }
  if (steps_.next != band.firstColumn || steps_.divisor == 0) {
    steps_ = StartColumnSteps(band.firstColumn, destination_.width, source_.width);
  }
  StepColumns(&steps_, band.columns, first, columns_.get());
  mapFirstColumn_ = band.firstColumn;
  mapColumns_ = band.columns;
}

// A piece of one row: kept at its width, the source's bytes at the same
// columns read straight into it; otherwise the source columns from the
// first the piece samples to the last, read in one go, and sampled through
// the piece's own map. The last piece of a row carries the row's filler.
ReadStatus BandStretch::FillPiece(const Band &band, uint8_t *pixels) {
  const uint64_t sourceRow = walk_.SourceRow(band.firstStep);
  ReadStatus status = ReadStatus::kOk;
  if (destination_.width == source_.width) {
    status = rows_->Read(SourceRowOffset(source_, sourceRow, band.firstColumn), pixels,
                         static_cast<size_t>(3 * band.columns));
  } else {
    const uint64_t width = destination_.width;
    const uint64_t first = NearestIndex(band.firstColumn, width, source_.width);
    const uint64_t last = NearestIndex(band.firstColumn + band.columns - 1, width, source_.width);
    const uint8_t *from = nullptr;
    status = rows_->Span(sourceRow, first, last - first + 1, &from);
    if (status == ReadStatus::kOk) {
      MapPiece(band, first);
      stretchRow_(from, columns_.get(), static_cast<size_t>(band.columns), pixels);
    }
  }
  const size_t pieceBytes = static_cast<size_t>(3 * band.columns);
  const size_t block = BandBlockBytes(destination_, band);
  if (block > pieceBytes) {
    std::memset(pixels + pieceBytes, 0, block - pieceBytes);
  }
  return status;
}

ReadStatus BandStretch::Fill(const Band &band, uint8_t *pixels) {
  if (!destination_.wholeRows) {
    return FillPiece(band, pixels);
  }
  if (destination_.width == source_.width && walk_.height == source_.rows) {
    return FillKeptRows(band, pixels);
  }
  return FillWholeRows(band, pixels);
}

}  // namespace zelvo
