// SPDX-License-Identifier: MIT
#include "core/aligned_writer.h"

#include <cstring>

namespace zelvo {

bool AlignedWriter::Reserve(uint64_t fileSize, const uint8_t *head, size_t headSize) {
  capacity_ = fileSize < kWriteBlockBytes ? fileSize : kWriteBlockBytes;
  head_ = head;
  headSize_ = headSize;
  headPending_ = headSize > 0;
  keptRoom_ = 0;
  spanRoom_ = 0;
  kept_ = 0;
  const bool allocated = block_.Allocate(static_cast<size_t>(capacity_), false);
  base_ = block_.get();
  return allocated;
}

bool AlignedWriter::ReserveSpans(size_t spanBytes, size_t keptBytes) {
  // The block stays on a page: what is kept goes in whole pages before it.
  const size_t pages = (keptBytes + kBufferAlignment - 1) / kBufferAlignment;
  keptRoom_ = pages * kBufferAlignment;
  spanRoom_ = spanBytes;
  kept_ = keptBytes;
  const bool allocated =
      block_.Allocate(keptRoom_ + static_cast<size_t>(capacity_) + spanRoom_, false);
  base_ = allocated ? block_.get() + keptRoom_ : nullptr;
  return allocated;
}

uint8_t *AlignedWriter::Span(uint64_t offset, size_t size) {
  if (downward_ || size == 0 || size > spanRoom_) {
    return nullptr;
  }
  const uint64_t within = offset % kWriteBlockBytes;
  const uint64_t start = offset - within;
  const bool continues = high_ > low_ && offset == blockStart_ + high_;
  if (!continues || high_ + size > capacity_ + spanRoom_) {
    if (high_ > low_) {
      SendGathered();  // a failure shows in Made's result
    }
    blockStart_ = start;
    low_ = within;
    high_ = within;
  }
  return base_ + high_;
}

// The gathered bytes reach a block's end: the block goes out, and what
// lies past it, with the last bytes kept before it, moves to the start.
bool AlignedWriter::SendWholeBlock() {
  Send(blockStart_ + low_, base_ + low_, static_cast<size_t>(kWriteBlockBytes - low_));
  uint64_t from = high_ > kept_ ? high_ - kept_ : 0;
  from = from < kWriteBlockBytes ? from : kWriteBlockBytes;
  from = from > low_ ? from : low_;
  const size_t back = static_cast<size_t>(kWriteBlockBytes - from);
  std::memmove(base_ - back, base_ + from, static_cast<size_t>(high_ - from));
  blockStart_ += kWriteBlockBytes;
  low_ = 0;
  high_ -= kWriteBlockBytes;
  return !failed_;
}

bool AlignedWriter::Made(uint64_t offset, size_t size) {
  if (offset != blockStart_ + high_ || high_ + size > capacity_ + spanRoom_) {
    return false;  // not the span given
  }
  high_ += size;
  TakeHead();
  while (high_ >= kWriteBlockBytes) {
    SendWholeBlock();
  }
  return !failed_;
}

const uint8_t *AlignedWriter::Held(uint64_t offset) const {
  return offset >= blockStart_ ? base_ + (offset - blockStart_) : base_ - (blockStart_ - offset);
}

bool AlignedWriter::Send(uint64_t offset, const uint8_t *data, size_t size) {
  if (!failed_ && size > 0) {
    failed_ = !sink_.write(sink_.context, offset, data, size);
  }
  return !failed_;
}

bool AlignedWriter::SendGathered() {
  const uint64_t low = low_;
  const uint64_t high = high_;
  low_ = 0;
  high_ = 0;
  return Send(blockStart_ + low, base_ + low, static_cast<size_t>(high - low));
}

// The head joins the first block once the pixels gathered there reach it.
void AlignedWriter::TakeHead() {
  if (headPending_ && blockStart_ == 0 && low_ == headSize_ && headSize_ <= capacity_) {
    std::memcpy(base_, head_, headSize_);
    low_ = 0;
    headPending_ = false;
  }
}

// size bytes at offset, all within one block.
bool AlignedWriter::WriteInBlock(uint64_t offset, const uint8_t *data, size_t size) {
  const uint64_t within = offset % kWriteBlockBytes;
  const uint64_t start = offset - within;
  if (high_ > low_) {
    const bool sameBlock = start == blockStart_;
    if (sameBlock && within == high_) {
      high_ += size;
    } else if (sameBlock && within + size == low_) {
      low_ = within;
    } else if (!SendGathered()) {
      return false;
    }
  }
  if (high_ == low_) {
    if (within + size > capacity_ || (size == kWriteBlockBytes && !(start == 0 && headPending_))) {
      return Send(offset, data, size);  // a whole block, or past what the block holds
    }
    blockStart_ = start;
    low_ = within;
    high_ = within + size;
  }
  std::memcpy(base_ + within, data, size);
  TakeHead();
  return low_ == 0 && high_ == kWriteBlockBytes ? SendGathered() : !failed_;
}

bool AlignedWriter::Write(uint64_t offset, const uint8_t *data, size_t size) {
  if (failed_) {
    return false;
  }
  // Writes coming down the file are taken block by block from their end,
  // so each block is gathered whole before the one below it starts.
  const bool downward = downward_;
  while (size > 0) {
    const uint64_t at = downward ? offset + size - 1 : offset;
    const uint64_t within = at % kWriteBlockBytes;
    uint64_t part = downward ? within + 1 : kWriteBlockBytes - within;
    part = part < size ? part : size;
    const uint64_t partOffset = downward ? offset + size - part : offset;
    const uint8_t *partData = data + static_cast<size_t>(partOffset - offset);
    if (!WriteInBlock(partOffset, partData, static_cast<size_t>(part))) {
      return false;
    }
    size -= static_cast<size_t>(part);
    if (!downward) {
      offset += part;
      data += part;
    }
  }
  return true;
}

bool AlignedWriter::Flush() {
  return high_ > low_ ? SendGathered() : !failed_;
}

void AlignedWriter::Release() {
  block_.Free();
  base_ = nullptr;
  capacity_ = 0;
  spanRoom_ = 0;
  low_ = 0;
  high_ = 0;
  headPending_ = false;
}

bool AlignedWriter::Finish() {
  if (!Flush()) {
    return false;
  }
  const bool pending = headPending_;
  headPending_ = false;
  return pending ? Send(0, head_, headSize_) : !failed_;
}

}  // namespace zelvo
