// Reading a source into memory, the same on every platform: a file whose
// size was checked, into one buffer; a stream of unknown size, into a
// buffer that grows with what arrives.
#include <algorithm>
#include <new>

#include "platform_file.h"

namespace zelvo {

namespace {
constexpr uint64_t kFirstChunk = uint64_t{64} << 10;
}  // namespace

LoadStatus FileBytes::LoadSized(InputFile &file, uint64_t length) {
  if (!buffer_.Allocate(length)) {
    return LoadStatus::kNoMemory;
  }
  switch (file.ReadExact(buffer_.data(), static_cast<size_t>(length))) {
    case ReadStatus::kOk:
      data_ = buffer_.data();
      size_ = length;
      return LoadStatus::kOk;
    case ReadStatus::kEndOfFile:
      return LoadStatus::kTooShort;
    case ReadStatus::kError:
      break;
  }
  return LoadStatus::kError;
}

LoadStatus FileBytes::LoadStream(InputFile &file, uint64_t length) {
  try {
    uint64_t have = 0;
    while (have < length) {
      // Doubling: at most twice what actually arrived is ever held.
      const uint64_t chunk = std::min(length - have, std::max(kFirstChunk, have));
      if (have + chunk > SIZE_MAX) {
        return LoadStatus::kNoMemory;
      }
      stream_.resize(static_cast<size_t>(have + chunk));
      switch (file.ReadExact(stream_.data() + have, static_cast<size_t>(chunk))) {
        case ReadStatus::kOk:
          break;
        case ReadStatus::kEndOfFile:
          return LoadStatus::kTooShort;
        case ReadStatus::kError:
          return LoadStatus::kError;
      }
      have += chunk;
    }
  } catch (const std::bad_alloc &) {
    return LoadStatus::kNoMemory;
  }
  data_ = stream_.data();
  size_ = length;
  return LoadStatus::kOk;
}

}  // namespace zelvo
