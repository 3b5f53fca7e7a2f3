// SPDX-License-Identifier: MIT
#include "core/source_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/sampling.h"

namespace zelvo {

namespace {

// Sampled rows this close are read in one go with the rows between them:
// a system call costs about as much as copying a few KiB.
constexpr uint64_t kCoalescedGapBytes = 4096;

// The rows ahead are asked for in windows of the file this long, each run
// of rows close together as one span. Asking for the rows between as well
// costs more than it saves: the system then reads all of them, in order.
constexpr uint64_t kAheadWindowBytes = uint64_t{2} << 20;
constexpr uint64_t kAheadGapBytes = kCoalescedGapBytes;

}  // namespace

bool SourceRows::Reserve() {
  // One byte more, so the last pixel held can move as a 4-byte load.
  capacity_ = kRunBytes;
  return run_.Allocate(static_cast<size_t>(capacity_) + 1, false);
}

ReadStatus SourceRows::Read(uint64_t offset, uint8_t *buffer, size_t size) {
  if (offset < kHeadersSize && size > 0) {
    const uint64_t inHeaders = kHeadersSize - offset;
    const size_t copied = static_cast<size_t>(inHeaders < size ? inHeaders : size);
    std::memcpy(buffer, headers_ + offset, copied);
    buffer += copied;
    size -= copied;
    offset = kHeadersSize;
  }
  if (held_ != nullptr && size > 0) {
    return offset >= heldFrom_ ? held_->ReadAt(offset - heldFrom_, buffer, size)
                               : ReadStatus::kError;
  }
  return file_->ReadAt(offset, buffer, size);
}

// The farthest source row, in the walk's direction, that joins the run
// starting at the row that step samples.
uint64_t SourceRows::RunReach(const RowWalk &walk, uint64_t step) const {
  const bool up = walk.SourceAscending();
  const uint64_t stride = geometry_.stride;
  const uint64_t first = walk.SourceRow(step);
  uint64_t last = first;
  for (uint64_t ahead = step + 1; ahead < walk.height; ++ahead) {
    const uint64_t next = walk.SourceRow(ahead);
    if (next == last) {
      continue;
    }
    const uint64_t gap = (up ? next - last : last - next) - 1;
    const uint64_t span = up ? next - first : first - next;
    if (gap > kCoalescedGapBytes / stride || span > (capacity_ - geometry_.rowBytes) / stride) {
      break;
    }
    last = next;
  }
  return last;
}

void SourceRows::AdviseRows(uint64_t first, uint64_t last) {
  const uint64_t low = first < last ? first : last;
  const uint64_t high = first < last ? last : first;
  file_->WillNeed(SourceRowOffset(geometry_, low, 0),
                  (high - low) * geometry_.stride + geometry_.rowBytes);
}

// The first step past the window of the file that starts at the row step
// start samples.
uint64_t SourceRows::WindowEnd(const RowWalk &walk, uint64_t start) const {
  const bool up = walk.SourceAscending();
  const uint64_t windowFirst = walk.SourceRow(start);
  const uint64_t reach = kAheadWindowBytes / geometry_.stride;
  uint64_t ahead = start + 1;
  while (ahead < walk.height) {
    const uint64_t next = walk.SourceRow(ahead);
    if ((up ? next - windowFirst : windowFirst - next) > reach) {
      break;
    }
    ++ahead;
  }
  return ahead;
}

// Asks for the sampled rows of the window of the file ahead of step, once
// the walk is halfway through the window asked for last, so a file that is
// not in memory comes off its disk while the rows before are made. A
// window whose last row is in memory already is taken to be there whole:
// asking for each of its rows would cost more than reading them.
void SourceRows::AdviseAhead(const RowWalk &walk, uint64_t step) {
  if (held_ != nullptr || !file_->CanSeek() || step < refreshStep_) {
    return;
  }
  const uint64_t start = step > advisedStep_ ? step : advisedStep_;
  if (start >= walk.height) {
    return;
  }
  const uint64_t end = WindowEnd(walk, start);
  advisedStep_ = end;
  refreshStep_ = start + (end - start) / 2;
  const uint64_t lastRow = walk.SourceRow(end - 1);
  if (!file_->WillNeed(SourceRowOffset(geometry_, lastRow, 0), geometry_.rowBytes)) {
    return;
  }
  const bool up = walk.SourceAscending();
  uint64_t first = walk.SourceRow(start);
  uint64_t last = first;
  for (uint64_t ahead = start + 1; ahead < end; ++ahead) {
    const uint64_t next = walk.SourceRow(ahead);
    if ((up ? next - last : last - next) > kAheadGapBytes / geometry_.stride + 1) {
      AdviseRows(first, last);
      first = next;
    }
    last = next;
  }
  AdviseRows(first, last);
}

ReadStatus SourceRows::RowOf(const RowWalk &walk, uint64_t step, const uint8_t **row) {
  const uint64_t wanted = walk.SourceRow(step);
  if (wanted < runLow_ || wanted - runLow_ >= runRows_) {
    AdviseAhead(walk, step);
    const uint64_t reach = RunReach(walk, step);
    const uint64_t low = reach < wanted ? reach : wanted;
    const uint64_t high = reach < wanted ? wanted : reach;
    // At most capacity_ bytes: RunReach keeps the span within it.
    const size_t bytes = static_cast<size_t>((high - low) * geometry_.stride + geometry_.rowBytes);
    runRows_ = 0;
    spanRow_ = UINT64_MAX;
    const ReadStatus status = Read(SourceRowOffset(geometry_, low, 0), run_.get(), bytes);
    if (status != ReadStatus::kOk) {
      return status;
    }
    run_[bytes] = 0;
    runLow_ = low;
    runRows_ = high - low + 1;
  }
  *row = run_.get() + static_cast<size_t>((wanted - runLow_) * geometry_.stride);
  return ReadStatus::kOk;
}

ReadStatus SourceRows::Span(uint64_t fileRow, uint64_t firstColumn, uint64_t columns,
                            const uint8_t **span) {
  // Neighbouring pieces of an enlarged row can share the source column at
  // their edge: it is kept from the last span, not read again (a stream
  // cannot go back for it).
  // At most capacity_ bytes: a piece's columns are chosen so.
  const size_t bytes = static_cast<size_t>(3 * columns);
  uint64_t kept = 0;
  if (spanRow_ == fileRow && firstColumn >= spanFirst_ && firstColumn < spanEnd_) {
    kept = std::min(spanEnd_, firstColumn + columns) - firstColumn;
    std::memmove(run_.get(), run_.get() + static_cast<size_t>(3 * (firstColumn - spanFirst_)),
                 static_cast<size_t>(3 * kept));
  }
  const size_t keptBytes = static_cast<size_t>(3 * kept);
  runRows_ = 0;
  spanRow_ = UINT64_MAX;
  const ReadStatus status = Read(SourceRowOffset(geometry_, fileRow, firstColumn + kept),
                                 run_.get() + keptBytes, bytes - keptBytes);
  if (status != ReadStatus::kOk) {
    return status;
  }
  run_[bytes] = 0;
  spanRow_ = fileRow;
  spanFirst_ = firstColumn;
  spanEnd_ = firstColumn + columns;
  *span = run_.get();
  return ReadStatus::kOk;
}

}  // namespace zelvo
