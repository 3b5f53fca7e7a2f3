// SPDX-License-Identifier: MIT
// BitmapResize: read and judge the source's headers, work out the new size,
// then make the destination band by band, each band written into the new
// file (or streamed into one written in place) as soon as it is made, and
// put the file in place once it is whole. Where a call of the system
// failed, its code is left for the caller once everything is released.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "ZelvoResizer.h"
#include "core/aligned_buffer.h"
#include "core/aligned_writer.h"
#include "core/band_stretch.h"
#include "core/bitmap_records.h"
#include "core/gathered_rows.h"
#include "core/held_source.h"
#include "core/row_walk.h"
#include "core/source_geometry.h"
#include "core/source_judgement.h"
#include "core/source_rows.h"
#include "file/destination_file.h"
#include "file/input_file.h"
#include "file/native_path.h"
#include "file/spill_file.h"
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

// Where the bands go: through writer, which gathers them into aligned
// blocks, the headers with the first. A destination that takes positional
// writes gets each block at its place as soon as it is whole. One written
// in place (a FIFO, a pipe, a device) takes bytes in file order only: the
// walk makes the bands in file order (a stream that cannot be read so is
// held on disk first, see MustHoldSource) and it gets each block as it is
// whole. Once a write fails, or when the destination could not be opened,
// bands are made and dropped: every sampled row is still read, so a source
// that cannot be read is told apart from a bad destination.
struct BandTarget {
  DestinationFile *file;  // null when nothing is to be written
  AlignedWriter *writer;
  const uint8_t *headers;  // the destination's, kept until the file is finished
  bool streamed;           // written in place, in file order
  bool failed;
  SystemError error;  // why nothing is to be written, or the write failed
};

bool WriteToDestination(void *destination, uint64_t offset, const uint8_t *data, size_t size) {
  return static_cast<DestinationFile *>(destination)->WriteAt(offset, data, size);
}

bool WriteRunsToDestination(void *destination, uint64_t offset, const ByteRun *runs, size_t count) {
  return static_cast<DestinationFile *>(destination)->WriteGatheredAt(offset, runs, count);
}

// Whether the bands come in file order, each once. The walk goes in the
// destination's order unless the source is top-down and can only be read
// forward; and pieces of rows alike are then made again for each row,
// which needs a source that can be read again or has no rows alike.
bool WalkInFileOrder(const RowWalk &walk, const DestinationGeometry &geometry, bool canSeek) {
  return walk.destinationOrder && (geometry.wholeRows || canSeek || walk.height <= walk.sourceRows);
}

// A stream into a destination written in place, in an order the walk
// cannot give in file order: the stream is held on disk, then read again.
bool MustHoldSource(const SourceGeometry &from, const DestinationGeometry &geometry, bool canSeek,
                    const BandTarget &target) {
  if (canSeek || target.file == nullptr || target.file->TakesPositionalWrites()) {
    return false;
  }
  const RowWalk walk = MakeRowWalk(geometry.height, from.rows, from.bottomUp, false);
  return !WalkInFileOrder(walk, geometry, false);
}

// size bytes of a band, made at offset of the destination file.
void Deliver(uint64_t offset, const uint8_t *data, size_t size, BandTarget *target) {
  if (target->file == nullptr || target->failed) {
    return;
  }
  target->failed = !target->writer->Write(offset, data, size);
  if (target->failed) {
    target->error = target->file->Error();
  }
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

// A write to the destination failed: the first failure's code is kept.
void NoteFailedWrite(BandTarget *target) {
  if (!target->failed) {
    target->failed = true;
    target->error = target->file->Error();
  }
}

// Whether bands of whole rows are made straight into the writer's block:
// a destination to write, walked up the file.
bool MakesInBlock(const RowWalk &walk, const DestinationGeometry &geometry,
                  const BandTarget &target) {
  return target.file != nullptr && geometry.wholeRows && walk.destinationOrder;
}

// The band from step on made straight into the writer's block: rows up to
// the first that reaches the block's end, so only the part of that row
// past it, and the row itself to be copied, move to the block's start.
Band BandInBlock(const RowWalk &walk, const DestinationGeometry &geometry, uint64_t step) {
  const uint64_t offset = kHeadersSize + step * geometry.stride;
  const uint64_t toBlockEnd = kWriteBlockBytes - offset % kWriteBlockBytes;
  const uint64_t reaching = (toBlockEnd + geometry.stride - 1) / geometry.stride;
  Band band = BandOf(walk, geometry, 0);
  band.firstStep = step;
  band.lowRow = step;
  band.rows = std::min(std::min(geometry.bandRows, reaching), walk.height - step);
  return band;
}

ReadStatus MakeWholeRowsInBlock(const RowWalk &walk, const DestinationGeometry &geometry,
                                BandStretch *stretch, BandTarget *target) {
  AlignedWriter *writer = target->writer;
  for (uint64_t step = 0; step < walk.height;) {
    const Band band = BandInBlock(walk, geometry, step);
    const uint64_t offset = BandBlockOffset(geometry, band, 0);
    const size_t bytes = BandBlockBytes(geometry, band);
    uint8_t *pixels = writer->Span(offset, bytes);
    if (pixels == nullptr) {
      return ReadStatus::kError;  // bands are never past the room reserved
    }
    const ReadStatus status = stretch->Fill(band, pixels);
    if (status != ReadStatus::kOk) {
      return status;
    }
    if (!writer->Made(offset, bytes)) {
      NoteFailedWrite(target);
    }
    stretch->PreviousRowMoved(writer->Held(offset + bytes - geometry.stride));
    step += band.rows;
  }
  return ReadStatus::kOk;
}

// Whether rows are made one at a time and sent gathered from a ring, each
// repeated row from the bytes of the one it repeats: rows long enough (and
// no longer than a block, as whole rows are), walked up the file, repeated
// (an image made taller), and a destination that writes runs as they lie.
bool MakesGathered(const RowWalk &walk, const DestinationGeometry &geometry,
                   const BandTarget &target) {
  return MakesInBlock(walk, geometry, target) && walk.height > walk.sourceRows &&
         geometry.stride >= kMinGatheredStride && geometry.stride <= kWriteBlockBytes &&
         target.file->TakesGatheredWrites();
}

// Every row, made into the ring or taken again, then what is left sent:
// rows made before a failing read go out too, as bands do to a stream.
ReadStatus MakeRowsGathered(const RowWalk &walk, BandStretch *stretch, GatheredRows *rows,
                            BandTarget *target) {
  ReadStatus status = ReadStatus::kOk;
  for (uint64_t step = 0; step < walk.height && status == ReadStatus::kOk; ++step) {
    bool repeated = false;
    status = stretch->FillRow(step, rows->NextRow(), &repeated);
    if (status == ReadStatus::kOk && !(repeated ? rows->Repeated() : rows->Made())) {
      NoteFailedWrite(target);
    }
  }
  if ((status == ReadStatus::kOk || target->streamed) && !rows->Finish()) {
    NoteFailedWrite(target);
  }
  return status;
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

// What a read of the source that ended in status means for the call: kDone
// when it gave what was asked, else 3 (with the read's code when one failed).
Outcome SourceRead(ReadStatus status, const InputFile &file) {
  return status == ReadStatus::kOk
             ? Ended(kDone, 0)
             : Ended(kSourceRefused, status == ReadStatus::kError ? file.Error() : 0);
}

// A source must hold every row its header claims, a stream as a file: what
// a stream holds past its last sampled row is read to that end, so one cut
// short there is 3 as the same file is. A file's length is checked again:
// one cut short while it was read can still give full reads where the file
// system fills them with zeros.
Outcome CheckClaimedEnd(JudgedSource *source) {
  const uint64_t required = source->judgement.source.requiredBytes;
  uint64_t length = 0;
  if (source->file.LengthNow(&length) && length < required) {
    return Ended(kSourceRefused, 0);
  }
  return SourceRead(source->file.SkipTo(required), source->file);
}

// Where a held copy of the source starts: at its pixels, or after the
// headers when the pixels overlap them (those come from the header bytes).
uint64_t HeldFrom(const SourceGeometry &from) {
  return from.firstRowAt > kHeadersSize ? from.firstRowAt : kHeadersSize;
}

// Copies the stream whole into held, rows and all, before any band is made:
// kDone, 3 for a stream cut short or failing, or kDone with target failed
// when the spill could not take it (4 then, once the source is known good).
Outcome HoldSource(JudgedSource *source, SpillFile *held, BandTarget *target) {
  AlignedBuffer block;
  if (!block.Allocate(kHoldBlockBytes, false)) {
    return NoMemory();
  }
  const SourceGeometry &from = source->judgement.source;
  bool spillFailed = false;
  const Outcome read = SourceRead(HoldStream(&source->file, HeldFrom(from), from.requiredBytes,
                                             block.get(), held, &spillFailed),
                                  source->file);
  if (read.status == kDone && spillFailed) {
    target->failed = true;
    target->error = held->Error();
  }
  return read;
}

// Makes every band. kSourceRefused when a read fails (with its code) or
// comes back short; target->failed tells whether the destination took
// every band.
Outcome MakeBands(JudgedSource *source, const DestinationGeometry &geometry, BandTarget *target) {
  if (geometry.width == 0 || geometry.height == 0) {
    return CheckClaimedEnd(source);
  }
  const SourceGeometry &from = source->judgement.source;
  SourceRows rows(&source->file, source->headers, from);
  bool canSeek = source->file.CanSeek();
  SpillFile held;
  if (MustHoldSource(from, geometry, canSeek, *target)) {
    const Outcome kept = HoldSource(source, &held, target);
    if (kept.status != kDone || target->failed) {
      return kept;
    }
    rows.ReadFromHeld(&held, HeldFrom(from));
    canSeek = true;
  }
  const RowWalk walk = MakeRowWalk(geometry.height, from.rows, from.bottomUp, canSeek);
  BandStretch stretch(from, geometry, walk, &rows);
  // A band is a few hundred KiB at most, whatever the shape: made in the
  // writer's block, with room for a band past its end and the row before
  // it kept, or in a buffer of its own.
  const bool gathered = MakesGathered(walk, geometry, *target);
  const bool inBlock = !gathered && MakesInBlock(walk, geometry, *target);
  const size_t bandBytes = static_cast<size_t>(geometry.bandBytes);
  AlignedBuffer pixels;
  GatheredRows gatheredRows(GatherSink{WriteRunsToDestination, target->file});
  if (gathered) {
    target->writer->Release();
  }
  const bool reserved =
      gathered  ? gatheredRows.Reserve(geometry.stride, target->headers, kHeadersSize)
      : inBlock ? target->writer->ReserveSpans(bandBytes, static_cast<size_t>(geometry.stride))
                : pixels.Allocate(bandBytes, true);
  if (!reserved || !rows.Reserve() || !stretch.Reserve()) {
    return NoMemory();
  }
  target->streamed = target->file != nullptr && !target->file->TakesPositionalWrites();
  // Bands of whole rows walked from the image's top come down the file;
  // pieces go along each row whichever way the rows go.
  target->writer->SetDownward(geometry.wholeRows && !walk.destinationOrder);
  ReadStatus made = ReadStatus::kOk;
  if (gathered) {
    made = MakeRowsGathered(walk, &stretch, &gatheredRows, target);
  } else if (inBlock) {
    made = MakeWholeRowsInBlock(walk, geometry, &stretch, target);
  } else if (geometry.wholeRows) {
    made = MakeWholeRows(walk, geometry, &stretch, pixels.get(), target);
  } else {
    made = MakePieces(walk, geometry, &stretch, pixels.get(), target);
  }
  // Every band made goes out to a streamed destination before the source's
  // end is checked or a failure returned: the bands written stay written.
  if (target->streamed && !target->failed && !target->writer->Flush()) {
    NoteFailedWrite(target);
  }
  if (made != ReadStatus::kOk && held.Created()) {
    // Every byte of the source arrived: what failed is the spill's reading.
    return Ended(kDestinationNotWritten,
                 held.Error() != 0 ? held.Error() : SystemErrorOf(FoundError::kWriteLost));
  }
  if (made != ReadStatus::kOk) {
    return SourceRead(made, source->file);
  }
  return CheckClaimedEnd(source);
}

// The last block, and the headers unless they went out with the first,
// then the new file takes the destination's name.
Outcome FinishDestination(BandTarget *target) {
  if (target->file == nullptr || target->failed) {
    return Ended(kDestinationNotWritten, target->error);
  }
  const bool done = target->writer->Finish() && target->file->Commit();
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
  AlignedWriter writer(WriteSink{WriteToDestination, &destination});
  BandTarget target{};
  target.writer = &writer;
  target.headers = headers;
  target.error = paths.destinationError;
  const uint64_t fileSize = kHeadersSize + geometry.pixelArrayBytes;
  if (!writer.Reserve(fileSize, headers, kHeadersSize)) {
    return NoMemory();
  }
  if (paths.destinationError == 0) {
    if (destination.Open(paths.destination, fileSize, source->file.SystemHandle())) {
      target.file = &destination;
    } else {
      target.error = destination.Error();
    }
  }
  const Outcome made = MakeBands(source.get(), geometry, &target);
  // Every row needed has been read. Let go of the source before the
  // destination, which may be this very file, is replaced: Windows will
  // not rename over a file that is still open.
  source.reset();
  if (made.status != kDone) {
    return made;
  }
  return FinishDestination(&target);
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
