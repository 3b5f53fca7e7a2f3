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

// The gate: 24 bits per pixel, BI_RGB, not both colour counts.
bool GateReason(const BITMAPINFOHEADER &info, SourceReason *reason) {
  std::memset(reason, 0, sizeof *reason);
  if (info.biBitCount != 24) {
    reason->refusal = SourceRefusal::kBitCount;
    reason->value = info.biBitCount;
    reason->other = info.biCompression;
  } else if (info.biCompression != BI_RGB) {
    reason->refusal = SourceRefusal::kCompressed;
    reason->value = info.biCompression;
  } else if (info.biClrUsed != 0 && info.biClrImportant != 0) {
    reason->refusal = SourceRefusal::kBothColourCounts;
    reason->value = info.biClrUsed;
    reason->other = info.biClrImportant;
  }
  return reason->refusal == SourceRefusal::kNone;
}

// Sides that have a size: a width of 0 or more, a height with a magnitude.
bool SidesReason(const BITMAPINFOHEADER &info, SourceReason *reason) {
  if (info.biWidth < 0) {
    reason->refusal = SourceRefusal::kNegativeWidth;
    reason->value = info.biWidth;
  } else if (info.biHeight == INT32_MIN) {
    reason->refusal = SourceRefusal::kHeightWithoutSize;
    reason->value = info.biHeight;
  }
  return reason->refusal == SourceRefusal::kNone;
}

}  // namespace

bool PassesSourceGate(const BITMAPINFOHEADER &info) {
  SourceReason reason;
  return GateReason(info, &reason);
}

bool JudgeSource(const BITMAPFILEHEADER &file, const BITMAPINFOHEADER &info,
                 SourceGeometry *geometry, SourceReason *reason) {
  std::memset(geometry, 0, sizeof *geometry);
  if (!GateReason(info, reason) || !SidesReason(info, reason)) {
    return false;
  }
  geometry->width = static_cast<uint64_t>(info.biWidth);
  geometry->bottomUp = info.biHeight >= 0;
  geometry->rows = geometry->bottomUp ? static_cast<uint64_t>(info.biHeight)
                                      : static_cast<uint64_t>(-int64_t{info.biHeight});
  geometry->rowBytes = 3 * geometry->width;
  geometry->stride = RowStride(geometry->width);
  geometry->firstRowAt = file.bfOffBits;
  reason->width = geometry->width;
  reason->height = geometry->rows;
  if (!RequiredFileSize(*geometry, &geometry->requiredBytes)) {
    reason->refusal = SourceRefusal::kRowsPastAnyFile;
    reason->value = file.bfOffBits;
    return false;
  }
  return true;
}

}  // namespace zelvo
