// SPDX-License-Identifier: MIT
// The whole judgement of a resize before any pixel is read: a source's
// first bytes, its length where it has one, and the percent, giving either
// everything the resize needs to go on or the reason it cannot. The library
// judges every call through this; a program explaining a refusal (the
// zelvo-resize tool) judges the same bytes through it again.
#ifndef ZELVO_RESIZE_CORE_SOURCE_JUDGEMENT_H
#define ZELVO_RESIZE_CORE_SOURCE_JUDGEMENT_H

#include <cstddef>
#include <cstdint>

#include "core/band_stretch.h"
#include "core/bitmap_records.h"
#include "core/source_geometry.h"
#include "core/source_reason.h"

namespace zelvo {

struct SourceJudgement {
  SourceReason reason;  // kNone when the resize can go on
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
  SourceGeometry source;
  int32_t newWidth;
  int32_t newHeight;
  uint32_t pixelArraySize;
  DestinationGeometry destination;
};

// Judges a resize from the first size bytes of its source (all 54 bytes of
// the two headers when the file holds them, else all it holds; more are
// ignored), the file's
// length when it is known (null for a pipe, whose length is found by
// reading) and scalePercent. The rules, in the order the library applies
// them: the 14-byte file header and the 40-byte info header present, the
// gate (24 bits, BI_RGB, not both colour counts), sides with a size, rows
// inside any file offset, a length that holds every row, a percent of 0 or
// more, a new size the format holds.
// False with judgement->reason set at the first rule broken.
bool JudgeSourceStart(const uint8_t *bytes, size_t size, const uint64_t *length,
                      int32_t scalePercent, SourceJudgement *judgement);

}  // namespace zelvo

#endif
