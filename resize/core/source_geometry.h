// SPDX-License-Identifier: MIT
// What a source's headers say about its pixels, judged once: whether the
// resize takes the file at all, and where each row lies in it.
#ifndef ZELVO_RESIZE_CORE_SOURCE_GEOMETRY_H
#define ZELVO_RESIZE_CORE_SOURCE_GEOMETRY_H

#include <cstdint>

#include "core/bitmap_records.h"
#include "core/source_reason.h"

namespace zelvo {

struct SourceGeometry {
  uint64_t width;          // pixels in a row
  uint64_t rows;           // |biHeight|
  bool bottomUp;           // the file's first row is the image's bottom row
  uint64_t stride;         // bytes from one row to the next in the file
  uint64_t rowBytes;       // 3 * width: a row without its filler
  uint64_t firstRowAt;     // bfOffBits: file offset of the first row
  uint64_t requiredBytes;  // the file length every claimed row needs
};

// The only fields the resize judges: 24 bits per pixel, BI_RGB, and not
// both colour-count fields set. Everything else in the headers is free.
bool PassesSourceGate(const BITMAPINFOHEADER &info);

// Fills *geometry from a source's decoded headers. False when the file
// cannot be taken: it fails the gate, its width is negative, its height is
// INT32_MIN (which has no magnitude), or its rows lie beyond any file
// offset. Rows are read in pieces, so no row need be addressable whole.
// *reason says which, with its numbers; kNone when the file is taken.
bool JudgeSource(const BITMAPFILEHEADER &file, const BITMAPINFOHEADER &info,
                 SourceGeometry *geometry, SourceReason *reason);

// Offset of row `fileRow` (counted in file order) plus `column` pixels.
// Exact for every row of a judged source.
inline uint64_t SourceRowOffset(const SourceGeometry &geometry, uint64_t fileRow, uint64_t column) {
  return geometry.firstRowAt + fileRow * geometry.stride + 3 * column;
}

}  // namespace zelvo

#endif
