// SPDX-License-Identifier: MIT
// The destination as a linkable temporary file: a new file made beside the
// destination, written at offsets as the image is made, that takes the
// destination's name only once it is whole. One implementation per system.
#ifndef ZELVO_RESIZE_FILE_DESTINATION_FILE_H
#define ZELVO_RESIZE_FILE_DESTINATION_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/byte_run.h"
#include "file/native_path.h"
#include "file/system_error.h"

namespace zelvo {

struct DestinationFileState;

class DestinationFile {
 public:
  DestinationFile();
  // Anything not committed is dropped: a nameless file vanishes with its
  // handle, a named temporary file is removed, an existing file is as it was.
  ~DestinationFile();
  DestinationFile(const DestinationFile &) = delete;
  DestinationFile &operator=(const DestinationFile &) = delete;

  // Resolves path and makes the new file in its folder, nameless where the
  // system allows; size is its whole length, which a system may reserve. A destination that is not
  // a regular file (a FIFO, a device, a /proc link that names no path) has nothing to swap: it is
  // only resolved here and opened by the first write, so it takes no positional writes. False when
  // the destination cannot be written; nothing has been created then. callSource is the call's
  // source (InputFile::SystemHandle), which no name of the destination may reach: a name for a
  // descriptor the call opened itself, or for one closed, is refused (EBADF) on POSIX systems.
  bool Open(const NativePath &path, uint64_t size, intptr_t callSource);

  // Whether WriteAt takes any offset in any order. When not, the bytes must
  // come in order from offset 0, each once: an in-place destination keeps
  // whatever it was given, so a call that fails partway leaves the part it
  // wrote there.
  bool TakesPositionalWrites() const;

  // Writes size bytes at offset of the new file. False on any failure (a
  // full disk, a reader gone, a file-size limit); nothing is replaced then:
  // later writes and Commit fail too.
  bool WriteAt(uint64_t offset, const uint8_t *data, size_t size);

  // Every byte written: the new file replaces the destination, keeping the
  // attributes of the file it replaces, or the in-place destination is
  // closed. False when that failed; the destination is then as it was.
  bool Commit();

  // Whether WriteGatheredAt hands the runs to the system as they lie, in
  // one call; when not, it writes them one by one.
  bool TakesGatheredWrites() const;

  // Writes the count runs one after another from offset, as WriteAt would
  // the bytes they hold put end to end.
  bool WriteGatheredAt(uint64_t offset, const ByteRun *runs, size_t count);

  // The system's code for why the last Open, write or Commit that failed
  // failed, read at the failing call.
  SystemError Error() const { return error_; }

 private:
  std::unique_ptr<DestinationFileState> state_;
  SystemError error_ = 0;
};

}  // namespace zelvo

#endif
