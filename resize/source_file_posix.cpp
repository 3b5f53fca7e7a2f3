// POSIX implementation of the source side of the platform file layer.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform_file.h"

namespace zelvo {

namespace {

// Larger requests are split: some kernels cap one read or write near 2 GiB.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Huge pages only pay off for buffers of several of them.
constexpr uint64_t kHugePageWorthwhile = uint64_t{8} << 20;

int Fd(intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

InputFile::~InputFile() {
  Close();
}

bool InputFile::Open(const NativePath &path) {
  Close();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return false;
  }
  handle_ = fd;
  return true;
}

void InputFile::Close() {
  if (handle_ >= 0) {
    close(Fd(handle_));
    handle_ = -1;
  }
}

ReadStatus InputFile::ReadExact(uint8_t *buffer, size_t size) {
  while (size > 0) {
    const ssize_t got = read(Fd(handle_), buffer, size < kMaxTransfer ? size : kMaxTransfer);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return ReadStatus::kError;
    }
    if (got == 0) {
      return ReadStatus::kEndOfFile;
    }
    buffer += got;
    size -= static_cast<size_t>(got);
  }
  return ReadStatus::kOk;
}

ZeroedBuffer::~ZeroedBuffer() {
  if (data_ != nullptr) {
    munmap(data_, size_);
  }
}

bool ZeroedBuffer::Allocate(uint64_t size) {
  if (size == 0 || size > SIZE_MAX) {
    return size == 0;
  }
  void *memory = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) {
    return false;
  }
#if defined(MADV_HUGEPAGE)
  if (size >= kHugePageWorthwhile) {
    (void)madvise(memory, static_cast<size_t>(size), MADV_HUGEPAGE);
  }
#endif
  data_ = static_cast<uint8_t *>(memory);
  size_ = static_cast<size_t>(size);
  return true;
}

FileBytes::~FileBytes() {
  if (mapping_ != nullptr) {
    munmap(mapping_, static_cast<size_t>(size_));
  }
}

LoadStatus FileBytes::Load(InputFile &file, uint64_t length) {
  const int fd = Fd(file.handle_);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    return LoadStatus::kError;
  }
  if (S_ISREG(info.st_mode)) {
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) < length) {
      return LoadStatus::kTooShort;
    }
  }
  if (length == 0) {
    return LoadStatus::kOk;
  }
  if (length > SIZE_MAX) {
    return LoadStatus::kNoMemory;
  }
  if (S_ISREG(info.st_mode)) {
    void *memory = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
    if (memory != MAP_FAILED) {
      mapping_ = memory;
      size_ = length;
#if defined(MADV_POPULATE_READ)
      // Touching a mapped page that cannot be read (a failing disk, a file
      // cut short since the size check) raises SIGBUS in the caller's
      // process. Faulting every page in now turns that into an error here;
      // only a file cut short by someone else after this point still can.
      // Kernels before 5.14 do not know the advice and are left as they are.
      if (madvise(memory, static_cast<size_t>(length), MADV_POPULATE_READ) != 0 &&
          errno != EINVAL) {
        return errno == ENOMEM ? LoadStatus::kNoMemory : LoadStatus::kError;
      }
#endif
      data_ = static_cast<const uint8_t *>(memory);
      return LoadStatus::kOk;
    }
    if (errno == ENOMEM) {
      return LoadStatus::kNoMemory;
    }
  }
  if (!S_ISREG(info.st_mode)) {
    return LoadStream(file, length);
  }
  // A regular file the system will not map (some special file systems),
  // whose size was checked above: read it instead.
  return LoadSized(file, length);
}

}  // namespace zelvo
