// SPDX-License-Identifier: MIT
#include "core/source_geometry.h"

#include <cstring>

#include "core/checked_size.h"

namespace zelvo {

namespace {

// Far below 2^64, so the offsets of rows and pixels inside a judged file
// can be added without a check.
constexpr uint64_t kOffsetLimit = UINT64_MAX / 4;

// Bytes a file must hold for the pixels its headers claim: every row of
// 3 * width bytes at the row stride from bfOffBits, the last row's filler
// excepted. Zero pixels need only the headers.
bool RequiredFileSize(const SourceGeometry &geometry, uint64_t *required) {
  *required = kHeadersSize;
  if (geometry.width == 0 || geometry.rows == 0) {
    return true;
  }
  uint64_t leadingRows = 0;
  uint64_t end = 0;
  if (!CheckedMultiply(geometry.stride, geometry.rows - 1, kOffsetLimit, &leadingRows) ||
      !CheckedAdd(leadingRows, geometry.rowBytes, kOffsetLimit, &end) ||
      !CheckedAdd(end, geometry.firstRowAt, kOffsetLimit, &end)) {
    return false;
  }
  if (end > *required) {
    *required = end;
  }
  return true;
}

}  // namespace

bool PassesSourceGate(const BITMAPINFOHEADER &info) {
  if (info.biBitCount != 24) {
    return false;
  }
  if (info.biCompression != BI_RGB) {
    return false;
  }
  return info.biClrUsed == 0 || info.biClrImportant == 0;
}

bool JudgeSource(const BITMAPFILEHEADER &file, const BITMAPINFOHEADER &info,
                 SourceGeometry *geometry) {
  std::memset(geometry, 0, sizeof *geometry);
  if (!PassesSourceGate(info) || info.biWidth < 0 || info.biHeight == INT32_MIN) {
    return false;
  }
  geometry->width = static_cast<uint64_t>(info.biWidth);
  geometry->bottomUp = info.biHeight >= 0;
  geometry->rows = geometry->bottomUp ? static_cast<uint64_t>(info.biHeight)
                                      : static_cast<uint64_t>(-int64_t{info.biHeight});
  geometry->rowBytes = 3 * geometry->width;
  geometry->stride = RowStride(geometry->width);
  geometry->firstRowAt = file.bfOffBits;
  return RequiredFileSize(*geometry, &geometry->requiredBytes);
}

}  // namespace zelvo
