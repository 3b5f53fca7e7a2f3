// SPDX-License-Identifier: MIT
// The little the resize needs from the operating system to read its
// source: an open file read in order or at an offset. One implementation
// per platform; the handle is released when it goes out of scope.
//
// A source is read, never mapped: a mapping is only as long as the file is
// now, so a file another process cuts short would kill the caller with a
// signal, where a read just comes back short.
#ifndef ZELVO_RESIZE_FILE_INPUT_FILE_H
#define ZELVO_RESIZE_FILE_INPUT_FILE_H

#include <cstddef>
#include <cstdint>

#include "core/aligned_buffer.h"
#include "file/native_path.h"
#include "file/system_error.h"

namespace zelvo {

enum class ReadStatus { kOk, kEndOfFile, kError };

// What a stream passes over (a gap before the pixels, rows no band samples)
// is read in blocks of this size and dropped, never a few bytes a call.
constexpr size_t kSkipBlockBytes = size_t{64} << 10;

// A file opened for reading. Files that can seek (regular files) are read
// with positional reads; others (a pipe, a FIFO, a character device) only
// forward, what lies before an offset read and dropped. Callers see one
// interface either way.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  bool Open(const NativePath &path);
  void Close();

  // Reads exactly size bytes from where the last read ended.
  ReadStatus ReadExact(uint8_t *buffer, size_t size);
  // Reads exactly size bytes at offset. A file that cannot seek gets there
  // by reading forward, what lies between dropped; an offset it has already
  // passed is an error.
  ReadStatus ReadAt(uint64_t offset, uint8_t *buffer, size_t size);

  // A file that cannot seek: reads forward to offset, dropping what lies
  // before it (kEndOfFile when it ends first). Nothing to do for one that
  // can, or at an offset already reached.
  ReadStatus SkipTo(uint64_t offset);

  // Tells the system that size bytes at offset are to be read soon, so a
  // file not in memory is read from its disk while the rows before are
  // made. Only a hint: false when nothing was asked, for a stream, where
  // the system has no such call, or when those bytes are in memory already.
  bool WillNeed(uint64_t offset, uint64_t size);

  // The file's length, where it has one (a regular file); false otherwise.
  bool KnownLength(uint64_t *length) const;

  // Where the next read in order starts: after a ReadExact that came back
  // short, how far the file went.
  uint64_t Position() const { return position_; }

  // The open file's descriptor or handle, -1 when none is open.
  intptr_t SystemHandle() const { return handle_; }

  // Whether reads at any offset are served (a regular file).
  bool CanSeek() const { return seekable_; }

  // The file's length as it is now, where it has one; false otherwise or
  // when it cannot be learned.
  bool LengthNow(uint64_t *length) const;

  // The system's code for why Open or the last read that failed failed; 0
  // when none did (a read that came back short is no failure).
  SystemError Error() const { return error_; }

 private:
  // One read of at most size bytes, at offset where the file can seek and
  // from where the last read ended otherwise: the bytes read, 0 at the end
  // of the file, -1 on an error. One implementation per platform.
  int64_t ReadSome(uint8_t *buffer, size_t size, uint64_t offset);

  // Reads forward to offset, through buffer when what lies before it fits
  // there and in blocks of kSkipBlockBytes otherwise.
  ReadStatus PassTo(uint64_t offset, uint8_t *buffer, size_t size);

  intptr_t handle_ = -1;
  bool seekable_ = false;
  uint64_t length_ = 0;    // of a file that can seek, when it was opened
  uint64_t position_ = 0;  // where the next read in order starts
  SystemError error_ = 0;
  AlignedBuffer skipBlock_;  // made at the first large gap
};

}  // namespace zelvo

#endif
