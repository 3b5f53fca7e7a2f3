// SPDX-License-Identifier: MIT
// Linux implementation of the spill file: O_TMPFILE, so the file never has
// a name, and O_EXCL, so it can never be given one; on a file system
// without it, a fresh name given up as soon as the file is made.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/spill_file.h"
#include "linux/eintr.h"
#include "linux/write_signal_guard_linux.h"

namespace zelvo {

namespace {

// Larger transfers are split: some kernels cap one near 2 GiB.
constexpr size_t kMaxTransfer = size_t{1} << 30;

int Fd(intptr_t handle) {
  return static_cast<int>(handle);
}

// $TMPDIR as the caller's environment sets it, as sort and mktemp take it;
// not in a set-id program, whose environment is its caller's to choose.
const char *TemporaryFolder() {
  const char *folder = secure_getenv("TMPDIR");
  return folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
}

// O_TMPFILE refused by the file system (overlayfs before Linux 6.6, NFS,
// FUSE before 6.1, vfat), or by a kernel without it (EISDIR).
bool NoNamelessFiles(int error) {
  return error == EOPNOTSUPP || error == EISDIR;
}

// Where there is no nameless file: a fresh name, taken only where nothing
// has it, and given up at once, as tmpfile(3) does; only a kill between the
// two leaves the file behind.
int CreateAndUnlink(const char *folder) {
  char path[PATH_MAX];
  const int length = std::snprintf(path, sizeof path, "%s/.zelvo-spill-XXXXXX", folder);
  if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // A failed try leaves the template's last six characters changed.
  const int fd = RetryOnInterrupt([&] {
    std::memcpy(path + length - 6, "XXXXXX", 6);
    return mkostemp(path, O_CLOEXEC);
  });
  if (fd >= 0 && unlink(path) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

SpillFile::~SpillFile() {
  if (handle_ != -1) {
    close(Fd(handle_));
  }
}

bool SpillFile::Create() {
  const char *folder = TemporaryFolder();
  int fd =
      RetryOnInterrupt([&] { return open(folder, O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600); });
  if (fd < 0 && NoNamelessFiles(errno)) {
    fd = CreateAndUnlink(folder);
  }
  if (fd < 0) {
    error_ = LastSystemError();
    return false;
  }
  handle_ = fd;
  return true;
}

bool SpillFile::Append(const uint8_t *data, size_t size) {
  // A file-size limit fails the write instead of ending the process.
  const WriteSignalGuard guard;
  while (size > 0) {
    const size_t asked = size < kMaxTransfer ? size : kMaxTransfer;
    const ssize_t written = RetryOnInterrupt(
        [&] { return pwrite(Fd(handle_), data, asked, static_cast<off_t>(size_)); });
    if (written <= 0) {
      error_ = written == 0 ? SystemErrorOf(FoundError::kWriteLost) : LastSystemError();
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
    size_ += static_cast<uint64_t>(written);
  }
  return true;
}

ReadStatus SpillFile::ReadAt(uint64_t offset, uint8_t *buffer, size_t size) {
  while (size > 0) {
    if (offset >= size_) {
      return ReadStatus::kEndOfFile;
    }
    const size_t asked = size < kMaxTransfer ? size : kMaxTransfer;
    const ssize_t got = RetryOnInterrupt(
        [&] { return pread(Fd(handle_), buffer, asked, static_cast<off_t>(offset)); });
    if (got < 0) {
      error_ = LastSystemError();
      return ReadStatus::kError;
    }
    if (got == 0) {
      return ReadStatus::kEndOfFile;
    }
    buffer += got;
    size -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return ReadStatus::kOk;
}

}  // namespace zelvo
