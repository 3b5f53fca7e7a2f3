// SPDX-License-Identifier: MIT
// POSIX implementation of the source side of the platform file layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "file/input_file.h"
#include "linux/eintr.h"

namespace zelvo {

static_assert(sizeof(off_t) == 8, "build with 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace {

// Larger requests are split: some kernels cap one read near 2 GiB.
constexpr size_t kMaxTransfer = size_t{1} << 30;

int Fd(intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

InputFile::~InputFile() {
  Close();
}

bool InputFile::Open(const NativePath &path) {
  Close();
  const int fd =
      RetryOnInterrupt([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
  if (fd < 0) {
    error_ = LastSystemError();
    return false;
  }
  struct stat info;
  // A folder opens for reading but cannot be read as a file.
  const bool known = fstat(fd, &info) == 0;
  if (!known || S_ISDIR(info.st_mode)) {
    error_ = known ? SystemErrorOf(FoundError::kIsFolder) : LastSystemError();
    close(fd);
    return false;
  }
  handle_ = fd;
  seekable_ = S_ISREG(info.st_mode);
  length_ = seekable_ && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  position_ = 0;
  return true;
}

void InputFile::Close() {
  if (handle_ >= 0) {
    close(Fd(handle_));
    handle_ = -1;
  }
}

int64_t InputFile::ReadSome(uint8_t *buffer, size_t size, uint64_t offset) {
  const size_t asked = size < kMaxTransfer ? size : kMaxTransfer;
  for (;;) {
    ssize_t got = -1;
    if (seekable_) {
      if (offset > static_cast<uint64_t>(INT64_MAX)) {
        return 0;  // past the end of any file
      }
      got = pread(Fd(handle_), buffer, asked, static_cast<off_t>(offset));
    } else {
      got = read(Fd(handle_), buffer, asked);
    }
    if (got >= 0) {
      return got;
    }
    if (errno != EINTR) {
      error_ = LastSystemError();
      return -1;
    }
  }
}

namespace {

// Whether the byte at offset is in the page cache: a read that may not
// wait for the disk gets it. A kernel without such reads says no, so the
// hint is given.
bool InPageCache(int fd, uint64_t offset) {
#ifdef RWF_NOWAIT
  uint8_t byte = 0;
  iovec vector{&byte, 1};
  return preadv2(fd, &vector, 1, static_cast<off_t>(offset), RWF_NOWAIT) == 1;
#else
  (void)fd;
  (void)offset;
  return false;
#endif
}

}  // namespace

bool InputFile::WillNeed(uint64_t offset, uint64_t size) {
  if (!seekable_ || handle_ < 0 || size == 0 || offset > static_cast<uint64_t>(INT64_MAX) - size ||
      InPageCache(Fd(handle_), offset + size - 1)) {
    return false;
  }
  return posix_fadvise(Fd(handle_), static_cast<off_t>(offset), static_cast<off_t>(size),
                       POSIX_FADV_WILLNEED) == 0;
}

bool InputFile::LengthNow(uint64_t *length) const {
  struct stat info;
  if (!seekable_ || handle_ < 0 || fstat(Fd(handle_), &info) != 0 || info.st_size < 0) {
    return false;
  }
  *length = static_cast<uint64_t>(info.st_size);
  return true;
}

}  // namespace zelvo
