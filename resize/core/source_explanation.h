// SPDX-License-Identifier: MIT
// A refusal in words, for a program that explains a status to a person
// (the zelvo-resize tool): the reason the judgement gives, said in English
// with its numbers, and a file that is no BMP at all named by its
// signature. The library itself never shows a message; it only judges.
#ifndef ZELVO_RESIZE_CORE_SOURCE_EXPLANATION_H
#define ZELVO_RESIZE_CORE_SOURCE_EXPLANATION_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/source_reason.h"

namespace zelvo {

enum class SourceFormat {
  kUnknown,  // none of the signatures below
  kBmp,      // "BM" with a Windows info header
  kOs2Bmp,   // "BM" with an OS/2 header (12, 16 or 64 bytes), or an OS/2 array or icon
  kPng,
  kJpeg,
  kGif,
  kTiff,
  kWebp,
};

// What a file's first size bytes say it is.
SourceFormat SniffSourceFormat(const uint8_t *bytes, size_t size);

// The refusal in a few words, for a message such as "NAME: REFUSAL":
// "32 bits per pixel; only 24-bit BMP files are resized (ImageMagick:
// -type truecolor -alpha off)". When the header's fields are refused and
// the file is of another format (or has no BMP signature), that is named
// instead: "a PNG image, not a BMP file (...)". Empty for kNone.
std::string DescribeRefusal(const SourceReason &reason, SourceFormat format);

// Judges bytes, length and scalePercent as the library does (see
// core/source_judgement.h) and describes the refusal; empty when the
// library would go on to read the pixels.
std::string ExplainSourceStart(const uint8_t *bytes, size_t size, const uint64_t *length,
                               int32_t scalePercent);

}  // namespace zelvo

#endif
