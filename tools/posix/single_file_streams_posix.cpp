// SPDX-License-Identifier: MIT
// The single-file form on POSIX systems. "-" for standard input goes
// through a relay; standard output, as "-" or by any name of it
// (/dev/stdout, /dev/fd/1, ...), is written straight where it is a pipe, a
// FIFO or a device, and through a relay only where the descriptor's offset
// matters. A named source is opened once, here, and the library is handed
// that very file, so a refusal is explained from what it read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ZelvoResizer.h"
#include "file_names.h"
#include "name_quoting.h"
#include "posix/descriptor_names_posix.h"
#include "posix/standard_descriptors_posix.h"
#include "posix/standard_stream_relay_posix.h"
#include "single_file_streams.h"
#include "source_file.h"
#include "system_reason.h"
#include "tool_arguments.h"
#include "tool_messages.h"

namespace zelvo_tool {

namespace {

const char kStandardInput[] = "standard input";
const char kStandardOutput[] = "standard output";
const char kNoProc[] =
    "/proc is not mounted: standard input and output are handed to the library as "
    "/proc/self/fd/N";

// What the library is given for each side, and what was opened or started
// for it.
struct Sides {
  std::string sourceShown;
  std::string destinationShown;
  bool fromStandardInput = false;  // "-" or another name of descriptor 0
  bool toStandardOutput = false;   // "-" or another name of descriptor 1
  std::string source;              // the names the library is given
  std::string destination;
  SourceFile opened;  // a named regular source, opened here
  InputRelay input;
  OutputRelay output;
  bool relayed = false;  // standard output through the relay
};

// A regular file is written at the descriptor's offset, and advances it,
// only through the relay, as a block device is; a socket cannot be opened
// by name, and a descriptor open for reading only must fail as a write to
// it does, not be opened anew for writing. A pipe, a FIFO and a character
// device (a terminal, /dev/null) have no offset and are written straight,
// where this process may open them anew: a pipe another user made (under
// sudo -u, a container's runtime) or a terminal of another user takes
// writes to the descriptor but refuses an open by name.
bool NeedsRelay(int fd) {
  struct stat info;
  const int flags = fcntl(fd, F_GETFL);
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  return fstat(fd, &info) != 0 || flags < 0 || (flags & O_ACCMODE) == O_RDONLY ||
         S_ISREG(info.st_mode) || S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode) ||
         faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0;
}

// The reason for a failed straight write: a pipe whose reader is gone
// fails the library's open of it with ENXIO, where a write to the
// descriptor fails with EPIPE, as it would have a moment later.
std::string StraightWriteReason(uint32_t systemError) {
  return DescribeSystemError(systemError == ENXIO ? static_cast<uint32_t>(EPIPE) : systemError);
}

// A standard descriptor that was closed at the start holds /dev/null now:
// a name for it fails as it would have, and nothing goes to the stand-in.
bool OpenAtStart(int fd, const std::string &shown) {
  if (!StandardDescriptorWasClosed(fd)) {
    return true;
  }
  std::fputs(FileLine(shown, std::strerror(EBADF)).c_str(), stderr);
  return false;
}

// Opens or starts what each side needs: false after printing why not.
bool Prepare(const SingleFile &file, Sides *sides) {
  std::string why;
  const bool procMounted = OpenFilesCanBeHandedOver(&why);
  if (!procMounted && (sides->fromStandardInput || sides->toStandardOutput)) {
    std::fputs(
        FileLine(sides->fromStandardInput ? sides->sourceShown : sides->destinationShown, kNoProc)
            .c_str(),
        stderr);
    return false;
  }
  if (file.source == "-" && !sides->input.Start(&sides->source, &why)) {
    std::fputs(FileLine(kStandardInput, why).c_str(), stderr);
    return false;
  }
  // Without /proc the library opens the name itself.
  if (file.source != "-" && procMounted &&
      sides->opened.OpenNamed(file.source) == SourceKind::kFile) {
    sides->source = sides->opened.LibraryName();
  }
  if (sides->toStandardOutput) {
    sides->relayed = NeedsRelay(STDOUT_FILENO);
    sides->destination = "/proc/self/fd/1";
    if (sides->relayed && !sides->output.Start(&sides->destination, &why)) {
      std::fputs(FileLine(sides->destinationShown, why).c_str(), stderr);
      return false;
    }
  }
  return true;
}

// Up to the two headers of the source the library read, where they can be
// had again: standard input's first bytes, or the file opened here.
std::string SourceStart(const SingleFile &file, const Sides &sides) {
  if (file.source == "-") {
    return sides.input.head();
  }
  std::vector<uint8_t> bytes;
  uint64_t length = 0;
  if (sides.opened.LibraryName().empty() ||
      !ReadFileStart(sides.opened.LibraryName(), kHeadSize, &bytes, &length)) {
    return std::string();
  }
  return std::string(bytes.begin(), bytes.end());
}

// The warning for an image with no pixels, or "".
std::string EmptyWarning(const SingleFile &file, const Sides &sides) {
  if (!sides.toStandardOutput) {
    return EmptyFileWarning(file.destination, file.destination);
  }
  if (sides.relayed) {
    const std::string &head = sides.output.head();
    return EmptyImageWarning(sides.destinationShown, reinterpret_cast<const uint8_t *>(head.data()),
                             head.size());
  }
  return EmptyResultWarning(sides.destinationShown, SourceStart(file, sides), file.percent);
}

// The line for a failure, where the relays know more than the library's
// status and the file opened here tells a refusal's reason.
std::string StreamFailureLine(const SingleFile &file, Failure &&failure, const Sides &sides,
                              int readError, const std::string &writeError) {
  const int32_t status = failure.status;
  const bool sourceFailed =
      status >= ZELVO_STATUS_SOURCE_NOT_OPENED && status <= ZELVO_STATUS_SOURCE_REFUSED;
  if (sourceFailed && readError != 0) {
    return FileLine(kStandardInput, std::string("cannot read it: ") + std::strerror(readError));
  }
  if (!sourceFailed && sides.toStandardOutput) {
    // Written in place as it came: what went out before the failure stays.
    const std::string reason =
        sides.relayed ? writeError : StraightWriteReason(failure.systemError);
    return FileLine(sides.destinationShown, "cannot write the resized image" +
                                                (reason.empty() ? "" : ": " + reason) +
                                                "; part of it may have been written");
  }
  failure.source = sides.sourceShown;
  failure.destination = sides.destinationShown;
  failure.sourceFile = sides.opened.LibraryName();
  failure.sourceStart = sides.input.head();
  failure.sourceLengthKnown = sides.input.WholeLength(&failure.sourceLength);
  failure.sourceUnread = file.source != "-" && sides.opened.LibraryName().empty();
  failure.destinationFile = file.destination;
  failure.percent = file.percent;
  return FailureLine(failure);
}

}  // namespace

int ResizeNamedFiles(const SingleFile &file) {
  Sides sides;
  sides.sourceShown = file.source == "-" ? kStandardInput : file.source;
  sides.destinationShown = file.destination == "-" ? kStandardOutput : file.destination;
  sides.source = file.source;
  sides.destination = file.destination;
  const int sourceFd = file.source == "-" ? STDIN_FILENO : DescriptorNamed(file.source);
  const int destinationFd =
      file.destination == "-" ? STDOUT_FILENO : DescriptorNamed(file.destination);
  sides.fromStandardInput = sourceFd == STDIN_FILENO;
  sides.toStandardOutput = destinationFd == STDOUT_FILENO;
  if (sides.toStandardOutput && !file.force && isatty(STDOUT_FILENO)) {
    return ArgumentError(
        (file.destination == "-" ? sides.destinationShown : QuotedName(file.destination)) +
        ": not writing a BMP image to a terminal; redirect it, or use --force");
  }
  if (!OpenAtStart(sourceFd, sides.sourceShown) ||
      !OpenAtStart(destinationFd, sides.destinationShown) || !Prepare(file, &sides)) {
    return 1;
  }
  Failure failure{};
  failure.status = Resize(sides.source, sides.destination, file.percent, &failure.systemError);
  const int readError = sides.input.Finish();
  std::string writeError;
  const bool written = sides.output.Finish(&writeError);
  if (failure.status == ZELVO_STATUS_DONE && written) {
    std::fputs(EmptyWarning(file, sides).c_str(), stderr);
    return 0;
  }
  std::fputs(StreamFailureLine(file, std::move(failure), sides, readError, writeError).c_str(),
             stderr);
  return 1;
}

}  // namespace zelvo_tool
