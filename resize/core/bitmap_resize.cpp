// SPDX-License-Identifier: MIT
// BitmapResize: read and judge the source's headers, work out the new size,
// then make the destination band by band, each band written into the new
// file (or streamed into one written in place) as soon as it is made, and
// put the file in place once it is whole.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "ZelvoResizer.h"
#include "core/band_stretch.h"
#include "core/bitmap_records.h"
#include "core/new_size.h"
#include "core/row_walk.h"
#include "core/source_geometry.h"
#include "core/source_rows.h"
#include "file/destination_file.h"
#include "file/input_file.h"
#include "file/native_path.h"

namespace zelvo {

namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kSourceNotOpened = ZELVO_STATUS_SOURCE_NOT_OPENED;
constexpr int32_t kSourceTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
constexpr int32_t kSourceRefused = ZELVO_STATUS_SOURCE_REFUSED;
constexpr int32_t kDestinationNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

struct JudgedSource {
  InputFile file;
  uint8_t headers[kHeadersSize];
  BITMAPINFOHEADER info;
  SourceGeometry geometry;
};

// Opens the source, reads its two headers and judges them. The same open
// then serves the pixels: what was judged is what is read.
int32_t OpenSource(const CallPaths &paths, JudgedSource *source) {
  if (paths.sourceStatus != PathStatus::kOk || !source->file.Open(paths.source)) {
    return kSourceNotOpened;
  }
  if (source->file.ReadExact(source->headers, kFileHeaderSize) != ReadStatus::kOk) {
    return kSourceTooShort;
  }
  // A file that ends inside the info header has no header to judge.
  if (source->file.ReadExact(source->headers + kFileHeaderSize, kInfoHeaderSize) !=
      ReadStatus::kOk) {
    return kSourceRefused;
  }
  BITMAPFILEHEADER file;
  DecodeFileHeader(source->headers, &file);
  DecodeInfoHeader(source->headers + kFileHeaderSize, &source->info);
  if (!JudgeSource(file, source->info, &source->geometry)) {
    return kSourceRefused;
  }
  // A file of known length must hold every row it claims; a stream is
  // found short when a read comes back short.
  uint64_t length = 0;
  if (source->file.KnownLength(&length) && length < source->geometry.requiredBytes) {
    return kSourceRefused;
  }
  return kDone;
}

// The destination's size and its two headers, or false when no file of
// this format holds it.
bool PlanDestination(const BITMAPINFOHEADER &info, const SourceGeometry &source,
                     int32_t scalePercent, DestinationGeometry *geometry,
                     uint8_t headers[kHeadersSize]) {
  float factor = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t pixelArraySize = 0;
  // A negative height is a top-down source; the destination is bottom-up.
  const int32_t rows = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  if (!ScaleFactor(scalePercent, &factor) || !ScaleSide(rows, factor, &height) ||
      !ScaleSide(info.biWidth, factor, &width) ||
      !DestinationPixelArraySize(width, height, &pixelArraySize) ||
      !MakeDestinationGeometry(static_cast<uint64_t>(width), static_cast<uint64_t>(height), source,
                               geometry)) {
    return false;
  }
  BITMAPINFOHEADER destinationInfo;
  BuildDestinationInfoHeader(width, height, pixelArraySize, &destinationInfo);
  BITMAPFILEHEADER destinationFile;
  BuildDestinationFileHeader(pixelArraySize, &destinationFile);
  EncodeFileHeader(destinationFile, headers);
  EncodeInfoHeader(destinationInfo, headers + kFileHeaderSize);
  return true;
}

// Where the bands go. A destination that takes positional writes gets each
// band at its place as soon as it is made, the headers once every band is
// in. One written in place (a FIFO, a pipe, a device) takes bytes in file
// order only: it gets the headers with the first band and then each band
// as it is made, whenever the walk makes them in file order. Only the
// orders that cannot (see WalkInFileOrder) hold the whole image, which goes
// out at the end. Once a write fails, or when the destination could not be
// opened or its whole image not be held, bands are made and dropped: every
// sampled row is still read, so a source that cannot be read is told apart
// from a bad destination.
struct BandTarget {
  DestinationFile *file;  // null when nothing is to be written
  const uint8_t *headers;
  std::unique_ptr<uint8_t[]> image;  // the whole pixel array, when held
  bool streamed;                     // written in place, band by band
  bool headersWritten;
  bool failed;
};

// Whether the bands come in file order, each once. The walk goes in the
// destination's order unless the source is top-down and can only be read
// forward; and pieces of rows alike are then made again for each row,
// which needs a source that can be read again or has no rows alike.
bool WalkInFileOrder(const RowWalk &walk, const DestinationGeometry &geometry, bool canSeek) {
  return walk.destinationOrder && (geometry.wholeRows || canSeek || walk.height <= walk.sourceRows);
}

void ReserveTarget(const DestinationGeometry &geometry, bool inFileOrder, BandTarget *target) {
  if (target->file == nullptr || target->file->TakesPositionalWrites()) {
    return;
  }
  target->streamed = inFileOrder;
  if (!inFileOrder) {
    // The format keeps the pixel array below 4 GiB, yet a 32-bit CPU may
    // not hold it: then bands are made and dropped, and the destination
    // fails unless the source does first.
    if (geometry.pixelArrayBytes <= SIZE_MAX) {
      target->image.reset(new (std::nothrow)
                              uint8_t[static_cast<size_t>(geometry.pixelArrayBytes)]());
    }
    target->failed = !target->image;
  }
}

// size bytes of a band, made at offset of the destination file.
void Deliver(uint64_t offset, const uint8_t *data, size_t size, BandTarget *target) {
  if (target->file == nullptr || target->failed) {
    return;
  }
  if (target->image) {
    std::memcpy(target->image.get() + static_cast<size_t>(offset - kHeadersSize), data, size);
    return;
  }
  if (target->streamed && !target->headersWritten) {
    target->headersWritten = true;
    if (!target->file->WriteAt(0, target->headers, kHeadersSize)) {
      target->failed = true;
      return;
    }
  }
  target->failed = !target->file->WriteAt(offset, data, size);
}

ReadStatus MakeWholeRows(const RowWalk &walk, const DestinationGeometry &geometry,
                         BandStretch *stretch, uint8_t *pixels, BandTarget *target) {
  const uint64_t bands = (geometry.height + geometry.bandRows - 1) / geometry.bandRows;
  for (uint64_t index = 0; index < bands; ++index) {
    const Band band = BandOf(walk, geometry, index);
    const ReadStatus status = stretch->Fill(band, pixels);
    if (status != ReadStatus::kOk) {
      return status;
    }
    Deliver(BandBlockOffset(geometry, band, 0), pixels, BandBlockBytes(geometry, band), target);
  }
  return ReadStatus::kOk;
}

// Rows in pieces, piece by piece along each row. Rows alike are made once
// and that piece written into each of them, unless the bands must come in
// file order: then each row is made again.
ReadStatus MakePieces(const RowWalk &walk, const DestinationGeometry &geometry,
                      BandStretch *stretch, uint8_t *pixels, BandTarget *target) {
  const uint64_t pieces = (geometry.width + geometry.pieceColumns - 1) / geometry.pieceColumns;
  for (uint64_t step = 0; step < walk.height;) {
    const uint64_t rows = target->streamed ? 1 : walk.RowsAlike(step);
    for (uint64_t piece = 0; piece < pieces; ++piece) {
      const Band band = PieceOf(walk, geometry, step, rows, piece);
      const ReadStatus status = stretch->Fill(band, pixels);
      if (status != ReadStatus::kOk) {
        return status;
      }
      for (uint64_t row = 0; row < rows; ++row) {
        Deliver(BandBlockOffset(geometry, band, row), pixels, BandBlockBytes(geometry, band),
                target);
      }
    }
    step += rows;
  }
  return ReadStatus::kOk;
}

// Makes every band. kSourceRefused when a read fails or comes back short;
// target->failed tells whether the destination took every band.
int32_t MakeBands(JudgedSource *source, const DestinationGeometry &geometry, BandTarget *target) {
  if (geometry.width == 0 || geometry.height == 0) {
    return kDone;
  }
  SourceRows rows(&source->file, source->headers, source->geometry);
  const bool canSeek = source->file.CanSeek();
  const RowWalk walk =
      MakeRowWalk(geometry.height, source->geometry.rows, source->geometry.bottomUp, canSeek);
  BandStretch stretch(source->geometry, geometry, walk, &rows);
  // A band is a few hundred KiB at most, whatever the shape.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow)
                                        uint8_t[static_cast<size_t>(geometry.bandBytes)]());
  if (!pixels || !rows.Reserve() || !stretch.Reserve()) {
    return kDestinationNotWritten;
  }
  ReserveTarget(geometry, WalkInFileOrder(walk, geometry, canSeek), target);
  const ReadStatus made = geometry.wholeRows
                              ? MakeWholeRows(walk, geometry, &stretch, pixels.get(), target)
                              : MakePieces(walk, geometry, &stretch, pixels.get(), target);
  if (made != ReadStatus::kOk) {
    return kSourceRefused;
  }
  // A file cut short while it was read can still give full reads where the
  // file system fills them with zeros: its length must still hold the rows.
  uint64_t length = 0;
  if (source->file.LengthNow(&length) && length < source->geometry.requiredBytes) {
    return kSourceRefused;
  }
  return kDone;
}

// The headers unless they went out first, the whole image when it was
// held, then the new file takes the destination's name.
bool FinishDestination(const DestinationGeometry &geometry, BandTarget *target) {
  if (target->file == nullptr || target->failed ||
      (!target->headersWritten && !target->file->WriteAt(0, target->headers, kHeadersSize))) {
    return false;
  }
  if (target->image && !target->file->WriteAt(kHeadersSize, target->image.get(),
                                              static_cast<size_t>(geometry.pixelArrayBytes))) {
    return false;
  }
  return target->file->Commit();
}

int32_t Resize(const ZelvoPathChar *sourcePath, const ZelvoPathChar *destinationPath,
               int32_t scalePercent) {
  // Both paths are taken as they are when the call starts, together.
  CallPaths paths{};
  ToCallPaths(sourcePath, destinationPath, &paths);
  std::unique_ptr<JudgedSource> source(new (std::nothrow) JudgedSource());
  if (!source) {
    return kDestinationNotWritten;
  }
  const int32_t judged = OpenSource(paths, source.get());
  if (judged != kDone) {
    return judged;
  }
  DestinationGeometry geometry;
  uint8_t headers[kHeadersSize];
  if (!PlanDestination(source->info, source->geometry, scalePercent, &geometry, headers)) {
    return kSourceRefused;
  }
  DestinationFile destination;
  BandTarget target{};
  target.headers = headers;
  if (paths.destinationStatus == PathStatus::kOk &&
      destination.Open(paths.destination, kHeadersSize + geometry.pixelArrayBytes)) {
    target.file = &destination;
  }
  const int32_t made = MakeBands(source.get(), geometry, &target);
  // Every row needed has been read. Let go of the source before the
  // destination, which may be this very file, is replaced: Windows will
  // not rename over a file that is still open.
  source.reset();
  if (made != kDone) {
    return made;
  }
  return FinishDestination(geometry, &target) ? kDone : kDestinationNotWritten;
}

}  // namespace

}  // namespace zelvo

extern "C" ZELVO_RESIZER_API int32_t ZELVO_CALL BitmapResize(const ZelvoPathChar *sourcePath,
                                                             const ZelvoPathChar *destinationPath,
                                                             int32_t scalePercent) {
  // Every step reports through its status; this only keeps a stray
  // exception (none is expected) from crossing into C callers.
  try {
    return zelvo::Resize(sourcePath, destinationPath, scalePercent);
  } catch (...) {
    return ZELVO_STATUS_DESTINATION_NOT_WRITTEN;
  }
}
