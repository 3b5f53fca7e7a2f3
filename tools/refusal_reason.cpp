// SPDX-License-Identifier: MIT
#include "refusal_reason.h"

#include <vector>

#include "ZelvoResizer.h"
#include "core/source_explanation.h"
#include "file_names.h"

namespace zelvo_tool {

namespace {

// All the judgement reads before the pixels: the file and info headers.
constexpr size_t kHeadersSize = 54;

// For a source that passes the judgement now, or cannot be read again: it
// failed while the library read it, or has changed since.
std::string UnexplainedRefusal(int32_t status) {
  return status == ZELVO_STATUS_SOURCE_TOO_SHORT
             ? "too short to be a BMP file"
             : "cannot be read to the end of its pixels (cut short or changed while it was read)";
}

}  // namespace

std::string UnreadRefusal(int32_t status) {
  return status == ZELVO_STATUS_SOURCE_TOO_SHORT
             ? "too short to be a BMP file"
             : "not a BMP file this library resizes (what it read cannot be read again to say "
               "why)";
}

std::string RefusalReason(const std::string &sourceFile, const std::string &sourceStart,
                          const uint64_t *streamLength, int32_t status, int32_t percent) {
  std::vector<uint8_t> bytes;
  uint64_t length = 0;
  const uint64_t *knownLength = nullptr;
  if (sourceFile.empty()) {
    bytes.assign(sourceStart.begin(), sourceStart.end());
    knownLength = streamLength;
  } else if (ReadFileStart(sourceFile, kHeadersSize, &bytes, &length)) {
    knownLength = &length;
  } else {
    return UnexplainedRefusal(status);
  }
  // The library's own rules, judged again on the same bytes.
  const std::string why =
      zelvo::ExplainSourceStart(bytes.data(), bytes.size(), knownLength, percent);
  return why.empty() ? UnexplainedRefusal(status) : why;
}

}  // namespace zelvo_tool
