// SPDX-License-Identifier: MIT
// The parts of InputFile that are the same on every platform: exact reads
// built on ReadSome and forward skipping for files that cannot seek.
#include "file/input_file.h"

#include <new>

namespace zelvo {

namespace {

// Where no block can be had, gaps go through this much at a time.
constexpr size_t kSpareBytes = 4096;

}  // namespace

ReadStatus InputFile::ReadExact(uint8_t *buffer, size_t size) {
  while (size > 0) {
    const int64_t got = ReadSome(buffer, size, position_);
    if (got < 0) {
      return ReadStatus::kError;
    }
    if (got == 0) {
      return ReadStatus::kEndOfFile;
    }
    buffer += got;
    size -= static_cast<size_t>(got);
    position_ += static_cast<uint64_t>(got);
  }
  return ReadStatus::kOk;
}

ReadStatus InputFile::ReadAt(uint64_t offset, uint8_t *buffer, size_t size) {
  if (size == 0) {
    return ReadStatus::kOk;
  }
  if (seekable_) {
    position_ = offset;
  } else {
    const ReadStatus skipped = PassTo(offset, buffer, size);
    if (skipped != ReadStatus::kOk) {
      return skipped;
    }
  }
  return ReadExact(buffer, size);
}

ReadStatus InputFile::SkipTo(uint64_t offset) {
  uint8_t spare[kSpareBytes];
  return seekable_ ? ReadStatus::kOk : PassTo(offset, spare, sizeof spare);
}

ReadStatus InputFile::PassTo(uint64_t offset, uint8_t *buffer, size_t size) {
  if (offset < position_) {
    return ReadStatus::kError;
  }
  if (offset - position_ > size && !skipBlock_) {
    // Without it a gap still passes, only through the smaller buffer.
    skipBlock_.Allocate(kSkipBlockBytes, false);
  }
  if (offset - position_ > size && skipBlock_) {
    buffer = skipBlock_.get();
    size = kSkipBlockBytes;
  }
  while (position_ < offset) {
    const uint64_t gap = offset - position_;
    const int64_t got = ReadSome(buffer, gap < size ? static_cast<size_t>(gap) : size, position_);
    if (got < 0) {
      return ReadStatus::kError;
    }
    if (got == 0) {
      return ReadStatus::kEndOfFile;
    }
    position_ += static_cast<uint64_t>(got);
  }
  return ReadStatus::kOk;
}

bool InputFile::KnownLength(uint64_t *length) const {
  if (!seekable_) {
    return false;
  }
  *length = length_;
  return true;
}

}  // namespace zelvo
