// SPDX-License-Identifier: MIT
// A nameless temporary file that holds what a stream gave, so that it can
// be read again at any offset, as `sort` spills what it cannot hold. It has
// no name from the start (a kill leaves nothing behind) and goes when it is
// closed. One implementation per system.
#ifndef ZELVO_RESIZE_FILE_SPILL_FILE_H
#define ZELVO_RESIZE_FILE_SPILL_FILE_H

#include <cstddef>
#include <cstdint>

#include "file/input_file.h"
#include "file/system_error.h"

namespace zelvo {

class SpillFile {
 public:
  SpillFile() = default;
  ~SpillFile();
  SpillFile(const SpillFile &) = delete;
  SpillFile &operator=(const SpillFile &) = delete;

  // Makes the file: on Linux with O_TMPFILE in $TMPDIR (ignored in a
  // set-id process), else /tmp; on Windows in the temporary folder
  // (GetTempPathW), deleted when closed and by the system if the process
  // dies. False, with Error() set, when it cannot be made.
  bool Create();

  bool Created() const { return handle_ != -1; }

  // Adds size bytes at the end. False, with Error() set, when they cannot
  // all be written (a full disk, a file-size limit).
  bool Append(const uint8_t *data, size_t size);

  // Reads exactly size bytes at offset of what was added; kEndOfFile past
  // its end.
  ReadStatus ReadAt(uint64_t offset, uint8_t *buffer, size_t size);

  // Bytes added so far.
  uint64_t Size() const { return size_; }

  // The system's code for why the last call that failed failed.
  SystemError Error() const { return error_; }

 private:
  intptr_t handle_ = -1;
  uint64_t size_ = 0;
  SystemError error_ = 0;
};

}  // namespace zelvo

#endif
