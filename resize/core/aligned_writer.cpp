// SPDX-License-Identifier: MIT
#include "core/aligned_writer.h"

#include <cstring>

namespace zelvo {

bool AlignedWriter::Reserve(uint64_t fileSize, const uint8_t *head, size_t headSize) {
  capacity_ = fileSize < kWriteBlockBytes ? fileSize : kWriteBlockBytes;
  head_ = head;
  headSize_ = headSize;
  headPending_ = headSize > 0;
  return block_.Allocate(static_cast<size_t>(capacity_), false);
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
  return Send(blockStart_ + low, block_.get() + low, static_cast<size_t>(high - low));
}

// The head joins the first block once the pixels gathered there reach it.
void AlignedWriter::TakeHead() {
  if (headPending_ && blockStart_ == 0 && low_ == headSize_ && headSize_ <= capacity_) {
    std::memcpy(block_.get(), head_, headSize_);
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
  std::memcpy(block_.get() + within, data, size);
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

bool AlignedWriter::Finish() {
  if (!Flush()) {
    return false;
  }
  const bool pending = headPending_;
  headPending_ = false;
  return pending ? Send(0, head_, headSize_) : !failed_;
}

}  // namespace zelvo
