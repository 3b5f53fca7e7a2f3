// SPDX-License-Identifier: MIT
// BitmapResize: read and judge the source's headers, work out the new size,
// then make the destination band by band, each band written into the new
// file as soon as it is made, and put the file in place once it is whole.
// Where a call of the system failed, its code is left for the caller once
// everything is released.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "ZelvoResizer.h"
#include "core/band_stretch.h"
#include "core/bitmap_records.h"
#include "core/row_walk.h"
#include "core/source_geometry.h"
#include "core/source_judgement.h"
#include "core/source_rows.h"
#include "file/destination_file.h"
#include "file/input_file.h"
#include "file/native_path.h"
#include "file/system_error.h"

namespace zelvo {

namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kSourceNotOpened = ZELVO_STATUS_SOURCE_NOT_OPENED;
constexpr int32_t kSourceTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
constexpr int32_t kSourceRefused = ZELVO_STATUS_SOURCE_REFUSED;
constexpr int32_t kDestinationNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

// How a call ends: its status and, when a call of the system failed on
// the way, that call's code (0 otherwise: a refused header, a file cut short).
struct Outcome {
  int32_t status;
  SystemError error;
};

Outcome Ended(int32_t status, SystemError error) {
  Outcome outcome;
  outcome.status = status;
  outcome.error = error;
  return outcome;
}

Outcome NoMemory() {
  return Ended(kDestinationNotWritten, SystemErrorOf(FoundError::kNoMemory));
}

// A source shorter than its file header is 2; every other refusal is 3.
int32_t StatusOfRefusal(const SourceReason &reason) {
  return reason.refusal == SourceRefusal::kFileHeaderCutShort ? kSourceTooShort : kSourceRefused;
}

struct JudgedSource {
  InputFile file;
  uint8_t headers[kHeadersSize];
  SourceJudgement judgement;
};

// Reads as much of the two headers as the file holds: kDone, or the status
// of a read that failed.
Outcome ReadHeaders(InputFile *file, uint8_t headers[kHeadersSize], size_t *got) {
  *got = 0;
  const ReadStatus fileHeader = file->ReadExact(headers, kFileHeaderSize);
  if (fileHeader == ReadStatus::kError) {
    return Ended(kSourceTooShort, file->Error());
  }
  if (fileHeader == ReadStatus::kOk) {
    const ReadStatus info = file->ReadExact(headers + kFileHeaderSize, kInfoHeaderSize);
    if (info == ReadStatus::kError) {
      return Ended(kSourceRefused, file->Error());
    }
  }
  *got = static_cast<size_t>(file->Position() < kHeadersSize ? file->Position() : kHeadersSize);
  return Ended(kDone, 0);
}

// Opens the source, reads its two headers and judges them with the
// percent. The same open then serves the pixels: what was judged is what
// is read.
Outcome OpenSource(const CallPaths &paths, int32_t scalePercent, JudgedSource *source) {
  if (paths.sourceError != 0) {
    return Ended(kSourceNotOpened, paths.sourceError);
  }
  if (!source->file.Open(paths.source)) {
    return Ended(kSourceNotOpened, source->file.Error());
  }
  size_t got = 0;
  const Outcome read = ReadHeaders(&source->file, source->headers, &got);
  if (read.status != kDone) {
    return read;
  }
  uint64_t length = 0;
  const bool known = source->file.KnownLength(&length);
  if (!JudgeSourceStart(source->headers, got, known ? &length : nullptr, scalePercent,
                        &source->judgement)) {
    return Ended(StatusOfRefusal(source->judgement.reason), 0);
  }
  return Ended(kDone, 0);
}

// The destination's two headers, for the new size judged.
void EncodeDestinationHeaders(const SourceJudgement &judgement, uint8_t headers[kHeadersSize]) {
  BITMAPINFOHEADER destinationInfo;
  BuildDestinationInfoHeader(judgement.newWidth, judgement.newHeight, judgement.pixelArraySize,
                             &destinationInfo);
  BITMAPFILEHEADER destinationFile;
  BuildDestinationFileHeader(judgement.pixelArraySize, &destinationFile);
  EncodeFileHeader(destinationFile, headers);
  EncodeInfoHeader(destinationInfo, headers + kFileHeaderSize);
}

// Where the bands go. A destination that takes positional writes gets each
// band at its offset as soon as it is made; one that does not (written in
// place) gets the whole image at the end, so a source that fails halfway
// leaves nothing in it. Once a write fails, or when the destination could
// not be opened or its whole image not be held, bands are made and
// dropped: every sampled row is still read, so a source that cannot be
// read is told apart from a bad destination.
struct BandTarget {
  DestinationFile *file;  // null when nothing is to be written
  std::unique_ptr<uint8_t[]> pixels;
  bool whole;  // pixels holds the whole pixel array, not one band
  bool failed;
  SystemError error;  // why nothing is to be written, or the write failed
};

bool ReserveTarget(const DestinationGeometry &geometry, BandTarget *target) {
  if (target->file != nullptr && !target->file->TakesPositionalWrites()) {
    // The format keeps the whole pixel array below 4 GiB, yet a 32-bit
    // CPU may not hold it: then bands are made and dropped, and the
    // destination fails unless the source does first.
    if (geometry.pixelArrayBytes <= SIZE_MAX) {
      target->pixels.reset(new (std::nothrow)
                               uint8_t[static_cast<size_t>(geometry.pixelArrayBytes)]());
    }
    target->whole = target->pixels != nullptr;
    target->failed = !target->whole;
    if (target->whole) {
      return true;
    }
    target->error = SystemErrorOf(FoundError::kNoMemory);
  }
  // A band was checked against what a size_t holds with the destination's size.
  target->pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(geometry.bandBytes)]());
  return target->pixels != nullptr;
}

uint8_t *BandPixels(const BandTarget &target, const DestinationGeometry &geometry,
                    const Band &band) {
  return target.whole ? target.pixels.get() + static_cast<size_t>(band.lowRow * geometry.stride)
                      : target.pixels.get();
}

void DeliverBand(const DestinationGeometry &geometry, const Band &band, BandTarget *target) {
  if (target->file == nullptr || target->failed || target->whole) {
    return;
  }
  const uint64_t offset = kHeadersSize + band.lowRow * geometry.stride;
  const size_t bytes = static_cast<size_t>(band.rows * geometry.stride);
  target->failed = !target->file->WriteAt(offset, target->pixels.get(), bytes);
  if (target->failed) {
    target->error = target->file->Error();
  }
}

// Makes every band. kSourceRefused when a read fails (with its code) or
// comes back short; target->failed tells whether the destination took
// every band.
Outcome MakeBands(JudgedSource *source, BandTarget *target) {
  const SourceGeometry &from = source->judgement.source;
  const DestinationGeometry &geometry = source->judgement.destination;
  if (geometry.width == 0 || geometry.height == 0) {
    return Ended(kDone, 0);
  }
  SourceRows rows(&source->file, source->headers, from);
  const RowWalk walk =
      MakeRowWalk(geometry.height, from.rows, from.bottomUp, source->file.CanSeek());
  BandStretch stretch(from, geometry, walk, &rows);
  if (!rows.Reserve() || !stretch.Reserve() || !ReserveTarget(geometry, target)) {
    return NoMemory();
  }
  const uint64_t bands = (geometry.height + geometry.bandRows - 1) / geometry.bandRows;
  for (uint64_t index = 0; index < bands; ++index) {
    const Band band = BandOf(walk, geometry, index);
    if (stretch.Fill(band, BandPixels(*target, geometry, band)) != ReadStatus::kOk) {
      return Ended(kSourceRefused, source->file.Error());
    }
    DeliverBand(geometry, band, target);
  }
  // A file cut short while it was read can still give full reads where the
  // file system fills them with zeros: its length must still hold the rows.
  uint64_t length = 0;
  if (source->file.LengthNow(&length) && length < from.requiredBytes) {
    return Ended(kSourceRefused, 0);
  }
  return Ended(kDone, 0);
}

// Headers, then the whole image when it was held, then the new file takes
// the destination's name.
Outcome FinishDestination(const uint8_t headers[kHeadersSize], const DestinationGeometry &geometry,
                          BandTarget *target) {
  if (target->file == nullptr || target->failed) {
    return Ended(kDestinationNotWritten, target->error);
  }
  const bool done =
      target->file->WriteAt(0, headers, kHeadersSize) &&
      (!target->whole || target->file->WriteAt(kHeadersSize, target->pixels.get(),
                                               static_cast<size_t>(geometry.pixelArrayBytes))) &&
      target->file->Commit();
  return done ? Ended(kDone, 0) : Ended(kDestinationNotWritten, target->file->Error());
}

Outcome Resize(const ZelvoPathChar *sourcePath, const ZelvoPathChar *destinationPath,
               int32_t scalePercent) {
  // Both paths are taken as they are when the call starts, together.
  CallPaths paths{};
  ToCallPaths(sourcePath, destinationPath, &paths);
  std::unique_ptr<JudgedSource> source(new (std::nothrow) JudgedSource());
  if (!source) {
    return NoMemory();
  }
  const Outcome judged = OpenSource(paths, scalePercent, source.get());
  if (judged.status != kDone) {
    return judged;
  }
  // A copy: the judgement goes with the source before the file is finished.
  const DestinationGeometry geometry = source->judgement.destination;
  uint8_t headers[kHeadersSize];
  EncodeDestinationHeaders(source->judgement, headers);
  DestinationFile destination;
  BandTarget target{};
  target.error = paths.destinationError;
  if (paths.destinationError == 0) {
    if (destination.Open(paths.destination, kHeadersSize + geometry.pixelArrayBytes)) {
      target.file = &destination;
    } else {
      target.error = destination.Error();
    }
  }
  const Outcome made = MakeBands(source.get(), &target);
  // Every row needed has been read. Let go of the source before the
  // destination, which may be this very file, is replaced: Windows will
  // not rename over a file that is still open.
  source.reset();
  if (made.status != kDone) {
    return made;
  }
  return FinishDestination(headers, geometry, &target);
}

}  // namespace

}  // namespace zelvo

extern "C" ZELVO_RESIZER_API int32_t ZELVO_CALL BitmapResize(const ZelvoPathChar *sourcePath,
                                                             const ZelvoPathChar *destinationPath,
                                                             int32_t scalePercent) {
  zelvo::Outcome outcome;
  // Every step reports through its status; this only keeps a stray
  // exception (none is expected) from crossing into C callers.
  try {
    outcome = zelvo::Resize(sourcePath, destinationPath, scalePercent);
  } catch (...) {
    outcome = zelvo::NoMemory();
  }
  // Last, once every file, handle and buffer of the call is released.
  if (outcome.status != ZELVO_STATUS_DONE) {
    zelvo::LeaveSystemError(outcome.error);
  }
  return outcome.status;
}
