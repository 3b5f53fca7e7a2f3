// SPDX-License-Identifier: MIT
// The one line on standard error for a file that could not be resized,
// worded the same in both forms of the tool and on every system.
#ifndef ZELVO_TOOLS_TOOL_MESSAGES_H
#define ZELVO_TOOLS_TOOL_MESSAGES_H

#include <cstdint>
#include <functional>
#include <string>

namespace zelvo_tool {

// A BitmapResize that did not return done, and what is known about why.
struct Failure {
  std::string source;  // the names as the message shows them
  std::string destination;
  std::string sourceFile;   // read again for a refusal's reason; empty: not to be read
  std::string sourceStart;  // without sourceFile: the first bytes the library read
  bool sourceLengthKnown;   // and whether the stream's whole length is known:
  uint64_t sourceLength;
  // Neither: what the library read cannot be read again (a FIFO or a
  // device it opened by name, any file without /proc), so no reason is
  // given beyond the status.
  bool sourceUnread;
  std::string destinationFile;  // looked at to tell what a failed write left there
  int32_t percent;
  int32_t status;
  uint32_t systemError;  // LastSystemError() right after the call
};

// The line for the failure, ending in a newline:
//   NAME: cannot open the file for reading: REASON
//   NAME: cannot write the resized image: REASON; the old file is as it was
//   NAME: REFUSAL (why the file's start was refused)
std::string FailureLine(const Failure &failure);

// "cannot write the resized image: REASON; " and what the failure left of
// destinationFile: the old file, nothing, or part of the image in a
// device or FIFO.
std::string WriteFailure(const std::string &reason, const std::string &destinationFile);

// "zelvo-resize: NAME: WHY\n", NAME quoted when it holds control characters.
std::string FileLine(const std::string &name, const std::string &why);

// The size of a BMP file with no pixels: its two headers.
constexpr uint64_t kEmptyImageSize = 54;

// "zelvo-resize: NAME: warning: the resized image is W x H pixels..." for an
// output with no pixels, which the format allows but no viewer shows; empty
// when the output holds pixels or is no BMP file.
std::string EmptyImageWarning(const std::string &name, const uint8_t *header, size_t size);
// The same for an image written where it cannot be read back (a pipe),
// from the first size bytes of its source and the percent.
std::string EmptyResultWarning(const std::string &name, const std::string &sourceStart,
                               int32_t percent);
// The same for the file the library wrote.
std::string EmptyFileWarning(const std::string &name, const std::string &file);
// The same, the name made only for the warning: a deep tree's names are
// long.
std::string EmptyFileWarning(const std::function<std::string()> &name, const std::string &file);

}  // namespace zelvo_tool

#endif
