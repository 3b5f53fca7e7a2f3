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

// Bytes of source rows held at once: kRunBytes, or one row when a row is
// larger. The run buffer is one byte longer, so the last pixel of a row
// can move as a 4-byte load; false when that does not fit a size_t.
inline bool RunCapacity(uint64_t rowBytes, uint64_t *capacity) {
  *capacity = rowBytes > kRunBytes ? rowBytes : kRunBytes;
  return *capacity < SIZE_MAX;
}

}  // namespace zelvo

#endif
