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

// Every this many destination columns of n sampled from m, the source
// column each samples moves on by the same count, m / gcd(n, m): the rule
// for column i + n / gcd(n, m) is the rule for i with m / gcd(n, m) added.
// So a piece's map, counted from the first source column it samples, is
// the same for every piece that starts this many columns on.
inline uint64_t ColumnPeriod(uint64_t n, uint64_t m) {
  uint64_t a = n;
  uint64_t b = m;
  while (b != 0) {
    const uint64_t rest = a % b;
    a = b;
    b = rest;
  }
  return a == 0 || n < a ? 1 : n / a;
}

// Destination columns in one piece of a row of width columns sampled from
// sourceWidth: at most kBandBytes of pixels, and few enough that the source
// columns they sample, first to last, fit a run (the span of d columns is
// at most (d - 1) * sourceWidth / width + 2 columns). At least one, at most
// width, and a whole number of column periods when one fits, so that every
// piece has the same map. Both sides below 2^31, so no product nears 2^64.
inline uint64_t PieceColumns(uint64_t width, uint64_t sourceWidth) {
  const uint64_t byBand = kBandBytes / 3;
  const uint64_t byRun = sourceWidth == 0 ? byBand : (kRunBytes / 3 - 2) * width / sourceWidth;
  uint64_t columns = byRun < byBand ? byRun : byBand;
  columns = columns == 0 ? 1 : columns;
  if (columns >= width) {
    return width;
  }
  const uint64_t period = ColumnPeriod(width, sourceWidth);
  return period < columns ? columns - columns % period : columns;
}

// The rule's quotient and remainder at one destination column, stepped
// column by column instead of divided for each: a map made in parts (the
// pieces of a row) goes on from where the last part ended.
struct ColumnSteps {
  uint64_t next;       // the destination column the next entry is for
  uint64_t quotient;   // NearestIndex(next) + 1
  uint64_t remainder;  // of the rule's division at next
  uint64_t divisor;    // 2n
  uint64_t wholeStep;  // 2m / 2n and 2m % 2n: the numerator's step
  uint64_t partStep;
};

// The steps at destination column first of n sampled from m.
inline ColumnSteps StartColumnSteps(uint64_t first, uint64_t n, uint64_t m) {
  ColumnSteps steps{};
  steps.next = first;
  steps.divisor = 2 * n;
  const uint64_t numerator = (2 * first + 1) * m + steps.divisor - 1;
  steps.quotient = numerator / steps.divisor;
  steps.remainder = numerator % steps.divisor;
  steps.wholeStep = (2 * m) / steps.divisor;
  steps.partStep = (2 * m) % steps.divisor;
  return steps;
}

// map[k] = NearestIndex(steps->next + k, n, m) - base for k < count, and
// the steps moved on past them. Needs steps->next + count <= n < 2^31,
// m < 2^31 and base at most the first index, which keeps every entry below
// 2^32.
inline void StepColumns(ColumnSteps *steps, uint64_t count, uint64_t base, uint32_t *map) {
  uint64_t quotient = steps->quotient;
  uint64_t remainder = steps->remainder;
  for (uint64_t k = 0; k < count; ++k) {
    map[k] = static_cast<uint32_t>(quotient - 1 - base);
    remainder += steps->partStep;
    quotient += steps->wholeStep;
    if (remainder >= steps->divisor) {
      remainder -= steps->divisor;
      ++quotient;
    }
  }
  steps->next += count;
  steps->quotient = quotient;
  steps->remainder = remainder;
}

// map[k] = NearestIndex(first + k, n, m) - base for k < count, with the
// needs of StepColumns.
inline void MapColumns(uint64_t first, uint64_t count, uint64_t n, uint64_t m, uint64_t base,
                       uint32_t *map) {
  ColumnSteps steps = StartColumnSteps(first, n, m);
  StepColumns(&steps, count, base, map);
}

}  // namespace zelvo

#endif
