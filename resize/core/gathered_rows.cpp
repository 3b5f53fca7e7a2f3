// SPDX-License-Identifier: MIT
#include "core/gathered_rows.h"

#include <new>

#include "core/aligned_writer.h"

namespace zelvo {

namespace {

// The most rows with a byte in one block: one cut at each end and the
// whole ones between.
constexpr size_t RowsInABlock(size_t stride) {
  return static_cast<size_t>((kWriteBlockBytes - 2) / stride) + 2;
}

// A row a run at most, and the head: a block is one call of the sink's.
static_assert(RowsInABlock(kMinGatheredStride) + 1 <= kRunsPerGatheredCall,
              "a block of the shortest rows takes more runs than one write is given");

}  // namespace

// A slot is made again only after slots_ - 1 other rows, more than a block
// of bytes, have followed it: by then every block holding it has gone out.
bool GatheredRows::Reserve(uint64_t stride, const uint8_t *head, size_t headSize) {
  if (stride < kMinGatheredStride || stride > kWriteBlockBytes || headSize > kWriteBlockBytes) {
    return false;
  }
  stride_ = static_cast<size_t>(stride);
  slots_ = RowsInABlock(stride_) + 1;
  next_ = 0;
  last_ = nullptr;
  blockStart_ = 0;
  gathered_ = 0;
  failed_ = false;
  try {
    runs_.clear();
    runs_.reserve(RowsInABlock(stride_) + 1);  // and the head's
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (!ring_.Allocate(slots_ * stride_, false)) {
    return false;
  }
  AddRun(head, headSize);
  gathered_ = headSize;
  return true;
}

bool GatheredRows::Made() {
  const uint8_t *row = NextRow();
  next_ = next_ + 1 == slots_ ? 0 : next_ + 1;
  return Append(row);
}

bool GatheredRows::Repeated() {
  return last_ != nullptr ? Append(last_) : false;
}

// The head waits for a row: a stream whose first row could not be made is
// left untouched.
bool GatheredRows::Finish() {
  if (last_ != nullptr) {
    Send();
  }
  return !failed_;
}

// The row's bytes join the block, the part past its end starting the next.
bool GatheredRows::Append(const uint8_t *row) {
  last_ = row;
  size_t left = stride_;
  while (left > 0) {
    const uint64_t room = kWriteBlockBytes - gathered_;
    const size_t part = left < room ? left : static_cast<size_t>(room);
    AddRun(row + (stride_ - left), part);
    gathered_ += part;
    left -= part;
    if (gathered_ == kWriteBlockBytes) {
      Send();
    }
  }
  return !failed_;
}

// Bytes that follow the last run in memory lengthen it: rows made one
// after another go out as one run.
void GatheredRows::AddRun(const uint8_t *data, size_t size) {
  if (size == 0) {
    return;
  }
  if (!runs_.empty() && runs_.back().data + runs_.back().size == data) {
    runs_.back().size += size;
    return;
  }
  ByteRun run;
  run.data = data;
  run.size = size;
  runs_.push_back(run);  // within the room reserved: a block holds no more rows
}

bool GatheredRows::Send() {
  if (!failed_ && gathered_ > 0) {
    failed_ = !sink_.write(sink_.context, blockStart_, runs_.data(), runs_.size());
  }
  blockStart_ += gathered_;
  gathered_ = 0;
  runs_.clear();
  return !failed_;
}

}  // namespace zelvo
