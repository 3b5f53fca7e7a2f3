// SPDX-License-Identifier: MIT
#include "tool_messages.h"

#include <vector>

#include "ZelvoResizer.h"
#include "batch_guards.h"
#include "core/source_judgement.h"
#include "file_names.h"
#include "name_quoting.h"
#include "refusal_reason.h"
#include "system_reason.h"

namespace zelvo_tool {

namespace {

// A regular file is left exactly as it was, and where there was none
// there is none; a FIFO or a device is written in place, so a failed
// write may have put part of the image into it.
const char *WhatAFailedWriteLeft(const std::string &destinationFile) {
  // The path is looked at after the failure, so the answer describes what is there now, not what
  // was there before the write.
  switch (KindOfPath(destinationFile)) {
    case PathKind::kNothing:
      return "nothing was written";
    case PathKind::kOther:
      return "it is not a regular file and may have taken part of the image";
    default:
      return "the old file is as it was";
  }
}

// ": REASON", or nothing when the system gave none.
std::string Because(const std::string &reason) {
  return reason.empty() ? std::string() : ": " + reason;
}

// Each byte is widened before its shift, since a uint8_t would become a signed int and a high top
// byte would not fit it. The result does not depend on the machine's byte order or on alignment:
// 32 00 00 00 in hexadecimal gives 50.
uint32_t LittleEndian32(const uint8_t *bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::string FileLine(const std::string &name, const std::string &why) {
  return "zelvo-resize: " + QuotedName(name) + ": " + why + "\n";
}

std::string WriteFailure(const std::string &reason, const std::string &destinationFile) {
  return "cannot write the resized image" + Because(reason) + "; " +
         WhatAFailedWriteLeft(destinationFile);
}

std::string FailureLine(const Failure &failure) {
  // Uses the code saved in failure, as the calls made since may have changed the system's own. A
  // code of 0 gives an empty reason, and Because then adds nothing.
  const std::string reason = DescribeSystemError(failure.systemError);
  switch (failure.status) {
    case ZELVO_STATUS_SOURCE_NOT_OPENED:
      return FileLine(failure.source, "cannot open the file for reading" + Because(reason));
    case ZELVO_STATUS_SOURCE_TOO_SHORT:
    case ZELVO_STATUS_SOURCE_REFUSED:
      // Must be tested before RefusalReason is called: that takes an empty sourceFile to mean that
      // sourceStart holds the bytes to judge.
      if (failure.sourceUnread) {
        return FileLine(failure.source, UnreadRefusal(failure.status));
      }
      return FileLine(failure.source,
                      RefusalReason(failure.sourceFile, failure.sourceStart,
                                    failure.sourceLengthKnown ? &failure.sourceLength : nullptr,
                                    failure.status, failure.percent));
    case ZELVO_STATUS_DESTINATION_NOT_WRITTEN:
      return FileLine(failure.destination, WriteFailure(reason, failure.destinationFile));
    default:
      return FileLine(failure.source, "failed with status " + std::to_string(failure.status));
  }
}

std::string EmptyImageWarning(const std::string &name, const uint8_t *header, size_t size) {
  // Height is the last field read, four bytes from offset 22, so 26 bytes are enough for both
  // reads.
  if (size < 26 || header[0] != 'B' || header[1] != 'M') {
    return std::string();
  }
  // biWidth and biHeight: a height below 0 is a top-down image.
  const int64_t width = static_cast<int32_t>(LittleEndian32(header + 18));
  // The cast to int32_t brings back the sign (FFFFFFCE is -50), and the 64-bit variable lets even
  // the lowest height be negated without overflow.
  const int64_t height = static_cast<int32_t>(LittleEndian32(header + 22));
  if (width != 0 && height != 0) {
    return std::string();
  }
  return FileLine(name, "warning: the resized image is " + std::to_string(width) + " x " +
                            std::to_string(height < 0 ? -height : height) +
                            " pixels, which most programs cannot show");
}

std::string EmptyResultWarning(const std::string &name, const std::string &sourceStart,
                               int32_t percent) {
  zelvo::SourceJudgement judgement;
  // The output's size is worked out from the source's header and percent, with null for the
  // unknown stream length. A source that the judgement refuses gets no warning.
  if (!zelvo::JudgeSourceStart(reinterpret_cast<const uint8_t *>(sourceStart.data()),
                               sourceStart.size(), nullptr, percent, &judgement) ||
      (judgement.newWidth != 0 && judgement.newHeight != 0)) {
    return std::string();
  }
  return FileLine(name, "warning: the resized image is " + std::to_string(judgement.newWidth) +
                            " x " + std::to_string(judgement.newHeight) +
                            " pixels, which most programs cannot show");
}

std::string EmptyFileWarning(const std::string &name, const std::string &file) {
  // The lambda holds name by reference, which is enough because it is called before this function
  // returns.
  return EmptyFileWarning([&name] { return name; }, file);
}

std::string EmptyFileWarning(const std::function<std::string()> &name, const std::string &file) {
  std::vector<uint8_t> header;
  uint64_t length = 0;
  // The size is compared first, so a file of any other length is not read, and name() is not
  // called for it. A file of exactly 54 bytes is still checked for its "BM" mark and a zero side
  // by EmptyImageWarning.
  if (FileSize(file) != kEmptyImageSize ||
      !ReadFileStart(file, kEmptyImageSize, &header, &length)) {
    return std::string();
  }
  return EmptyImageWarning(name(), header.data(), header.size());
}

}  // namespace zelvo_tool
