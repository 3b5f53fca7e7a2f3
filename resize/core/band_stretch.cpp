// SPDX-License-Identifier: MIT
#include "core/band_stretch.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/bitmap_records.h"
#include "core/checked_size.h"
#include "core/sampling.h"

namespace zelvo {

bool MakeDestinationGeometry(uint64_t width, uint64_t height, DestinationGeometry *geometry) {
  std::memset(geometry, 0, sizeof *geometry);
  geometry->width = width;
  geometry->height = height;
  geometry->stride = RowStride(width);
  geometry->rowBytes = 3 * width;
  geometry->bandRows = BandRows(geometry->stride, height);
  uint64_t columnBytes = 0;
  return CheckedMultiply(geometry->stride, height, UINT64_MAX, &geometry->pixelArrayBytes) &&
         CheckedMultiply(geometry->stride, geometry->bandRows, SIZE_MAX, &geometry->bandBytes) &&
         CheckedMultiply(width, sizeof(uint32_t), SIZE_MAX, &columnBytes);
}

Band BandOf(const RowWalk &walk, const DestinationGeometry &geometry, uint64_t index) {
  Band band{};
  band.firstStep = index * geometry.bandRows;
  band.rows = std::min(geometry.bandRows, walk.height - band.firstStep);
  band.lowRow = walk.destinationOrder ? band.firstStep : walk.height - band.firstStep - band.rows;
  return band;
}

bool BandStretch::Reserve() {
  if (destination_.width == source_.width) {
    return true;
  }
  const size_t width = static_cast<size_t>(destination_.width);
  columns_.reset(new (std::nothrow) uint32_t[width]);
  if (!columns_) {
    return false;
  }
  for (size_t column = 0; column < width; ++column) {
    columns_[column] =
        static_cast<uint32_t>(NearestIndex(column, destination_.width, source_.width));
  }
  return true;
}

// Every column but the last moves as a 4-byte load and store, the store's
// fourth byte landing on the next pixel, which overwrites it; the last
// one's would land on the row's filler or the next row.
void BandStretch::SampleRow(const uint8_t *from, uint8_t *to) const {
  const size_t last = static_cast<size_t>(destination_.width) - 1;
  for (size_t column = 0; column < last; ++column) {
    std::memcpy(to, from + 3 * static_cast<size_t>(columns_[column]), 4);
    to += 3;
  }
  std::memcpy(to, from + 3 * static_cast<size_t>(columns_[last]), 3);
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

ReadStatus BandStretch::Fill(const Band &band, uint8_t *pixels) {
  const bool keepsWidth = destination_.width == source_.width;
  if (keepsWidth && walk_.height == source_.rows) {
    return FillKeptRows(band, pixels);
  }
  const size_t rowBytes = static_cast<size_t>(destination_.rowBytes);
  for (uint64_t step = band.firstStep; step < band.firstStep + band.rows; ++step) {
    const uint64_t sourceRow = walk_.SourceRow(step);
    uint8_t *to = pixels + static_cast<size_t>((walk_.DestinationRow(step) - band.lowRow) *
                                               destination_.stride);
    if (sourceRow == previousSourceRow_) {
      // The row made last is still where it was made, in this band or
      // where the last band left it in the same buffer: a band's first row
      // lands elsewhere, unless bands are one row and it is already there.
      if (to != previousRow_) {
        std::memcpy(to, previousRow_, rowBytes);
      }
    } else if (keepsWidth) {
      // Exactly the row's pixels: the destination's filler stays zero.
      const ReadStatus status = rows_->Read(SourceRowOffset(source_, sourceRow, 0), to, rowBytes);
      if (status != ReadStatus::kOk) {
        return status;
      }
    } else {
      const uint8_t *from = nullptr;
      const ReadStatus status = rows_->RowOf(walk_, step, &from);
      if (status != ReadStatus::kOk) {
        return status;
      }
      SampleRow(from, to);
    }
    previousSourceRow_ = sourceRow;
    previousRow_ = to;
  }
  return ReadStatus::kOk;
}

}  // namespace zelvo
