// SPDX-License-Identifier: MIT
// Why a source is refused, as one record: which rule it broke and the
// numbers that say how. The library maps every refusal to a status; a
// program that explains a status (the zelvo-resize tool) reads the same
// record from the same judgement.
#ifndef ZELVO_RESIZE_CORE_SOURCE_REASON_H
#define ZELVO_RESIZE_CORE_SOURCE_REASON_H

#include <cstdint>

namespace zelvo {

enum class SourceRefusal {
  kNone,                // taken
  kFileHeaderCutShort,  // haveBytes of the 14-byte file header
  kInfoHeaderCutShort,  // haveBytes of the 54 bytes of both headers
  kBitCount,            // value: biBitCount, not 24; other: biCompression
  kCompressed,          // value: biCompression, not BI_RGB
  kBothColourCounts,    // value: biClrUsed, other: biClrImportant
  kNegativeWidth,       // value: biWidth
  kHeightWithoutSize,   // value: biHeight, INT32_MIN, whose size has no int32
  kRowsPastAnyFile,     // width x height rows at value (bfOffBits) end past 2^62
  kPixelsCutShort,      // haveBytes of the needBytes the rows need
  kNegativePercent,     // value: the percent
  kNewSizeTooLarge,     // width x height: more than the format's 32-bit sizes hold
};

struct SourceReason {
  SourceRefusal refusal;
  int64_t value;       // the field or argument refused
  int64_t other;       // a second field, where two are refused together
  uint64_t haveBytes;  // cut short: the bytes the file holds
  uint64_t needBytes;  // cut short: the bytes its headers need
  uint64_t width;      // the source's size, or the new size, in pixels
  uint64_t height;
};

}  // namespace zelvo

#endif
