// SPDX-License-Identifier: MIT
#include "core/source_judgement.h"

#include <cstring>

#include "core/new_size.h"

namespace zelvo {

namespace {

bool Refuse(SourceRefusal refusal, SourceReason *reason) {
  reason->refusal = refusal;
  return false;
}

// Both headers present; a file shorter than either says how short.
bool HeadersPresent(size_t size, SourceReason *reason) {
  if (size >= kHeadersSize) {
    return true;
  }
  reason->haveBytes = size;
  if (size < kFileHeaderSize) {
    reason->needBytes = kFileHeaderSize;
    return Refuse(SourceRefusal::kFileHeaderCutShort, reason);
  }
  reason->needBytes = kHeadersSize;
  return Refuse(SourceRefusal::kInfoHeaderCutShort, reason);
}

// The percent and the new size it gives, which the format's 32-bit sizes
// must hold.
bool JudgeNewSize(int32_t scalePercent, SourceJudgement *judgement) {
  SourceReason *reason = &judgement->reason;
  float factor = 0.0f;
  if (!ScaleFactor(scalePercent, &factor)) {
    reason->value = scalePercent;
    return Refuse(SourceRefusal::kNegativePercent, reason);
  }
  const int32_t rows = static_cast<int32_t>(judgement->source.rows);
  const int32_t width = judgement->info.biWidth;
  reason->width = ScaleSideWide(width, factor);
  reason->height = ScaleSideWide(rows, factor);
  if (!ScaleSide(rows, factor, &judgement->newHeight) ||
      !ScaleSide(width, factor, &judgement->newWidth) ||
      !DestinationPixelArraySize(judgement->newWidth, judgement->newHeight,
                                 &judgement->pixelArraySize) ||
      !MakeDestinationGeometry(static_cast<uint64_t>(judgement->newWidth),
                               static_cast<uint64_t>(judgement->newHeight), judgement->source,
                               &judgement->destination)) {
    return Refuse(SourceRefusal::kNewSizeTooLarge, reason);
  }
  reason->width = 0;
  reason->height = 0;
  return true;
}

}  // namespace

bool JudgeSourceStart(const uint8_t *bytes, size_t size, const uint64_t *length,
                      int32_t scalePercent, SourceJudgement *judgement) {
  std::memset(judgement, 0, sizeof *judgement);
  SourceReason *reason = &judgement->reason;
  if (!HeadersPresent(size, reason)) {
    return false;
  }
  DecodeFileHeader(bytes, &judgement->file);
  DecodeInfoHeader(bytes + kFileHeaderSize, &judgement->info);
  if (!JudgeSource(judgement->file, judgement->info, &judgement->source, reason)) {
    return false;
  }
  // A file of known length must hold every row it claims; a stream is
  // found short when a read comes back short.
  if (length != nullptr && *length < judgement->source.requiredBytes) {
    reason->haveBytes = *length;
    reason->needBytes = judgement->source.requiredBytes;
    return Refuse(SourceRefusal::kPixelsCutShort, reason);
  }
  std::memset(reason, 0, sizeof *reason);
  return JudgeNewSize(scalePercent, judgement);
}

}  // namespace zelvo
