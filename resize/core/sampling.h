// SPDX-License-Identifier: MIT
// Nearest-pixel sampling at pixel centres, and the buffers a stretch holds:
// how large each may be, decided before anything is allocated.
#ifndef ZELVO_RESIZE_CORE_SAMPLING_H
#define ZELVO_RESIZE_CORE_SAMPLING_H

#include <cstddef>
#include <cstdint>

namespace zelvo {

// Destination index i of n takes source index ceil((2i + 1) * m / (2n)) - 1
// of m: the source pixel whose span holds the destination pixel's centre,
// a centre exactly on a border going to the lower index. Needs i < n and
// n, m < 2^31 (any BMP side), which keeps every product below 2^64.
inline uint64_t NearestIndex(uint64_t i, uint64_t n, uint64_t m) {
  return ((2 * i + 1) * m + 2 * n - 1) / (2 * n) - 1;
}

// The destination is made and written this many bytes of rows at a time,
// and at most this much of the source is read into memory at a time: large
// enough that a system call moves a lot, small enough to stay in cache.
constexpr uint64_t kBandBytes = uint64_t{256} << 10;
constexpr uint64_t kRunBytes = uint64_t{256} << 10;

// Destination rows in one band: as many as fit kBandBytes, at least one,
// at most the image's.
inline uint64_t BandRows(uint64_t stride, uint64_t height) {
  const uint64_t fit = stride == 0 ? height : kBandBytes / stride;
  const uint64_t rows = fit == 0 ? 1 : fit;
  return rows < height ? rows : height;
}

// Whether rows are made whole: a source row fits a run and a destination
// row a band. Wider rows are made in pieces of columns.
inline bool RowsFitWhole(uint64_t sourceRowBytes, uint64_t destinationStride) {
  return sourceRowBytes <= kRunBytes && destinationStride <= kBandBytes;
}

// Destination columns in one piece of a row of width columns sampled from
// sourceWidth: at most kBandBytes of pixels, and few enough that the source
// columns they sample, first to last, fit a run (the span of d columns is
// at most (d - 1) * sourceWidth / width + 2 columns). At least one, at most
// width. Both sides below 2^31, so no product nears 2^64.
inline uint64_t PieceColumns(uint64_t width, uint64_t sourceWidth) {
  const uint64_t byBand = kBandBytes / 3;
  const uint64_t byRun = sourceWidth == 0 ? byBand : (kRunBytes / 3 - 2) * width / sourceWidth;
  uint64_t columns = byRun < byBand ? byRun : byBand;
  columns = columns == 0 ? 1 : columns;
  return columns < width ? columns : width;
}

// map[k] = NearestIndex(first + k, n, m) - base for k < count, stepping the
// quotient and remainder of the rule instead of dividing for each column.
// Needs first + count <= n < 2^31, m < 2^31 and base at most the first
// index, which keeps every entry below 2^32.
inline void MapColumns(uint64_t first, uint64_t count, uint64_t n, uint64_t m, uint64_t base,
                       uint32_t *map) {
  const uint64_t divisor = 2 * n;
  const uint64_t numerator = (2 * first + 1) * m + divisor - 1;
  uint64_t quotient = numerator / divisor;  // NearestIndex(first) + 1
  uint64_t remainder = numerator % divisor;
  const uint64_t wholeStep = (2 * m) / divisor;
  const uint64_t partStep = (2 * m) % divisor;
  for (uint64_t k = 0; k < count; ++k) {
    map[k] = static_cast<uint32_t>(quotient - 1 - base);
    remainder += partStep;
    quotient += wholeStep;
    if (remainder >= divisor) {
      remainder -= divisor;
      ++quotient;
    }
  }
}

}  // namespace zelvo

#endif
