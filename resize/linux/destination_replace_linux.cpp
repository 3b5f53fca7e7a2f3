// POSIX implementation of the destination's replace: the new file is made
// without a name where the file system allows (O_TMPFILE) and given one
// only when complete, every name relative to a descriptor of its folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "file/destination_replace.h"
#include "linux/destination_resolve_linux.h"
#include "linux/kept_attributes_linux.h"
#include "linux/unique_fd.h"
#include "linux/write_signal_guard_linux.h"

namespace zelvo {

namespace {

// Larger requests are split: some kernels cap one write near 2 GiB.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Of the destination's name, in its temporary file's name.
constexpr size_t kKeptNameBytes = 64;
constexpr int kNameAttempts = 100;

bool WriteAll(int fd, const uint8_t *head, size_t headSize, const uint8_t *body, size_t bodySize) {
  // A reader gone from a pipe or a file-size limit then fails the write
  // instead of ending the process.
  const WriteSignalGuard guard;
  while (headSize + bodySize > 0) {
    iovec parts[2];
    int count = 0;
    if (headSize > 0) {
      parts[count].iov_base = const_cast<uint8_t *>(head);
      parts[count].iov_len = headSize;
      ++count;
    }
    if (bodySize > 0) {
      parts[count].iov_base = const_cast<uint8_t *>(body);
      parts[count].iov_len = bodySize < kMaxTransfer ? bodySize : kMaxTransfer;
      ++count;
    }
    const ssize_t written = writev(fd, parts, count);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (written == 0) {
      return false;
    }
    size_t done = static_cast<size_t>(written);
    const size_t fromHead = done < headSize ? done : headSize;
    head += fromHead;
    headSize -= fromHead;
    done -= fromHead;
    body += done;
    bodySize -= done;
  }
  return true;
}

bool SameFile(int fd, const struct stat &expected) {
  struct stat info;
  return fstat(fd, &info) == 0 && info.st_dev == expected.st_dev && info.st_ino == expected.st_ino;
}

// A name nobody else picks at the same moment; O_EXCL or linkat settles
// any clash. Only the start of the destination's name is kept, so a name
// near NAME_MAX still leaves room for the suffix.
std::string TemporaryName(const std::string &name) {
  static std::atomic<unsigned long> counter{0};
  const unsigned long serial = counter.fetch_add(1, std::memory_order_relaxed);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char suffix[80];
  std::snprintf(suffix, sizeof suffix, ".%ld.%lu.%lx.tmp", static_cast<long>(getpid()), serial,
                static_cast<unsigned long>(now.tv_nsec));
  size_t kept = std::min(kKeptNameBytes, name.size());
  // Cut between characters, not inside a UTF-8 sequence.
  while (kept > 0 && kept < name.size() &&
         (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) {
    --kept;
  }
  return "." + name.substr(0, kept) + suffix;
}

std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// A file with no name in the folder, which a killed process cannot leave
// behind. It can be given a name later only through /proc (linkat with
// AT_EMPTY_PATH needs a capability), so without /proc there is none.
UniqueFd CreateNameless(int folder, mode_t mode) {
  UniqueFd file(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  struct stat info;
  if (file.valid() &&
      (stat(DescriptorPath(file.get()).c_str(), &info) != 0 || !SameFile(file.get(), info))) {
    file.Reset();
  }
  return file;
}

UniqueFd CreateNamed(int folder, const std::string &name, mode_t mode, std::string *temporary) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *temporary = TemporaryName(name);
    UniqueFd file(openat(folder, temporary->c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode));
    if (file.valid() || errno != EEXIST) {
      return file;
    }
  }
  return UniqueFd();
}

bool LinkNameless(int file, int folder, const std::string &name, std::string *temporary) {
  const std::string source = DescriptorPath(file);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *temporary = TemporaryName(name);
    if (linkat(AT_FDCWD, source.c_str(), folder, temporary->c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  temporary->clear();
  return false;
}

// The new file takes name only once every write succeeded, so on failure
// whatever was there stays as it was.
bool ReplaceRegularFile(int folder, const std::string &name, const struct stat *existing,
                        int oldFile, const uint8_t *head, size_t headSize, const uint8_t *body,
                        size_t bodySize) {
  // A new file gets the usual 0666 less the umask; a replacement gets the
  // old file's bits once written, so it starts private.
  const mode_t mode = existing != nullptr ? 0600 : 0666;
  std::string temporary;
  UniqueFd file = CreateNameless(folder, mode);
  const bool nameless = file.valid();
  if (!nameless) {
    file = CreateNamed(folder, name, mode, &temporary);
    if (!file.valid()) {
      return false;
    }
  }
  bool ok = WriteAll(file.get(), head, headSize, body, bodySize);
  // After the writes: a write by anyone but root clears set-id bits.
  ok = ok && (existing == nullptr || KeepAttributes(oldFile, *existing, file.get()));
#if defined(SYNC_FILE_RANGE_WRITE)
  // Renaming over a file makes ext4 start writing the new one out while it
  // holds the folder's lock, which every other rename or new name in that
  // folder then waits for; started here, outside the lock, that work is
  // already under way. It does not wait for the disk.
  if (ok && existing != nullptr) {
    (void)sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#endif
  if (nameless) {
    // Closing reports late write errors (a network file system's) but would
    // lose a nameless file; closing a duplicate flushes just the same.
    ok = ok && UniqueFd(fcntl(file.get(), F_DUPFD_CLOEXEC, 0)).CloseChecked();
    // Where nothing had the name, linking the file in under it is the
    // whole replace: linkat never takes a name that exists, and one change
    // of the folder instead of two keeps concurrent calls writing into the
    // same folder from waiting on each other. A name that appeared
    // meanwhile is replaced the usual way.
    if (ok && existing == nullptr &&
        linkat(AT_FDCWD, DescriptorPath(file.get()).c_str(), folder, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    ok = ok && (existing != nullptr || errno == EEXIST) &&
         LinkNameless(file.get(), folder, name, &temporary);
  } else {
    ok = file.CloseChecked() && ok;
  }
  ok = ok && renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
  if (!ok && !temporary.empty()) {
    unlinkat(folder, temporary.c_str(), 0);
  }
  return ok;
}

bool WriteAndClose(UniqueFd *fd, const uint8_t *head, size_t headSize, const uint8_t *body,
                   size_t bodySize) {
  const bool written = WriteAll(fd->get(), head, headSize, body, bodySize);
  return fd->CloseChecked() && written;
}

// A FIFO or a device: there is no file to swap, so the bytes go into it.
bool WriteInPlace(const ResolvedDestination &destination, const uint8_t *head, size_t headSize,
                  const uint8_t *body, size_t bodySize) {
  UniqueFd fd(openat(destination.folder.get(), destination.name.c_str(),
                     O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  // Not a regular file swapped in meanwhile, which this would overwrite.
  struct stat info;
  if (!fd.valid() || fstat(fd.get(), &info) != 0 || S_ISREG(info.st_mode)) {
    return false;
  }
  return WriteAndClose(&fd, head, headSize, body, bodySize);
}

}  // namespace

bool ReplaceFileContents(const NativePath &path, const uint8_t *head, size_t headSize,
                         const uint8_t *body, size_t bodySize) {
  try {
    if (path.empty()) {
      return false;
    }
    ResolvedDestination destination;
    if (!ResolveDestination(path, &destination)) {
      return false;
    }
    if (destination.opened.valid()) {
      return WriteAndClose(&destination.opened, head, headSize, body, bodySize);
    }
    const int folder = destination.folder.get();
    if (!destination.exists) {
      return ReplaceRegularFile(folder, destination.name, nullptr, -1, head, headSize, body,
                                bodySize);
    }
    const mode_t type = destination.info.st_mode & S_IFMT;
    if (type == S_IFDIR) {
      return false;
    }
    if (type != S_IFREG) {
      return WriteInPlace(destination, head, headSize, body, bodySize);
    }
    // The rename would succeed on a file we may not write (it needs only the
    // folder); refuse exactly where a plain overwrite would have failed. The
    // descriptor also reads the attributes that are kept, of the file that
    // is there now (another call may have replaced it since the lstat).
    const UniqueFd old(openat(folder, destination.name.c_str(),
                              O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!old.valid() || fstat(old.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return false;
    }
    return ReplaceRegularFile(folder, destination.name, &info, old.get(), head, headSize, body,
                              bodySize);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace zelvo
