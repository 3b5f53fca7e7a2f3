// SPDX-License-Identifier: MIT
// The parts of InputFile that are the same on every platform: exact reads
// built on ReadSome and forward skipping for files that cannot seek.
#include "file/input_file.h"

namespace zelvo {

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
    if (offset < position_) {
      return ReadStatus::kError;
    }
    // What lies before offset goes through buffer and is dropped.
    while (position_ < offset) {
      const uint64_t gap = offset - position_;
      const ReadStatus skipped = ReadExact(buffer, gap < size ? static_cast<size_t>(gap) : size);
      if (skipped != ReadStatus::kOk) {
        return skipped;
      }
    }
  }
  return ReadExact(buffer, size);
}

bool InputFile::KnownLength(uint64_t *length) const {
  if (!seekable_) {
    return false;
  }
  *length = length_;
  return true;
}

}  // namespace zelvo
