// POSIX implementation of the destination's replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>

#include "destination_replace.h"

namespace zelvo {

namespace {

// Larger requests are split: some kernels cap one write near 2 GiB.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Of the destination's name, in its temporary file's name.
constexpr size_t kKeptNameBytes = 64;
// As many hops as the kernel itself follows.
constexpr int kMaxSymlinkHops = 40;

bool WriteAll(int fd, const uint8_t *head, size_t headSize, const uint8_t *body, size_t bodySize) {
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

bool CloseChecked(int fd) {
  // A close interrupted by a signal has still released the descriptor on
  // Linux; treat it as a failure of the write, never retry it.
  return close(fd) == 0;
}

std::string DirectoryOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  if (slash == 0) {
    return "/";
  }
  return path.substr(0, slash);
}

// Follows symbolic links at the last component, so the file a link names is
// the one replaced and the link itself stays. A dangling link resolves to
// the path it names, which is then created.
bool ResolveFinalLinks(std::string path, std::string *resolved) {
  for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *resolved = path;
      return true;
    }
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
    const ssize_t length = readlink(path.c_str(), &target[0], target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) {
      return false;
    }
    target.resize(static_cast<size_t>(length));
    if (target.empty()) {
      return false;
    }
    path = target[0] == '/' ? target : DirectoryOf(path) + "/" + target;
  }
  return false;
}

// A name nobody else picks at the same moment, in the target's folder;
// O_EXCL settles any clash. Only the start of the target's name is kept, so
// a name near NAME_MAX still leaves room for the suffix.
std::string TemporaryName(const std::string &target) {
  static std::atomic<unsigned long> counter{0};
  const unsigned long serial = counter.fetch_add(1, std::memory_order_relaxed);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char suffix[80];
  std::snprintf(suffix, sizeof suffix, ".%ld.%lu.%lx.tmp", static_cast<long>(getpid()), serial,
                static_cast<unsigned long>(now.tv_nsec));
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t kept = std::min(kKeptNameBytes, target.size() - start);
  // Cut between characters, not inside a UTF-8 sequence.
  while (kept > 0 && start + kept < target.size() &&
         (static_cast<unsigned char>(target[start + kept]) & 0xC0) == 0x80) {
    --kept;
  }
  return target.substr(0, start) + "." + target.substr(start, kept) + suffix;
}

bool WriteInPlace(const std::string &path, const uint8_t *head, size_t headSize,
                  const uint8_t *body, size_t bodySize) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return false;
  }
  const bool written = WriteAll(fd, head, headSize, body, bodySize);
  const bool closed = CloseChecked(fd);
  return written && closed;
}

bool ReplaceRegularFile(const std::string &target, const struct stat *existing, const uint8_t *head,
                        size_t headSize, const uint8_t *body, size_t bodySize) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(target);
    // A new file gets the usual 0666 less the umask; a replacement gets the
    // old file's bits below, so it starts private.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
              existing != nullptr ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) {
      return false;
    }
  }
  if (fd < 0) {
    return false;
  }
  bool ok = true;
  if (existing != nullptr) {
    // Keep the owner where we may (root replacing a user's file); changing
    // owner clears set-id bits, so the mode comes after it.
    if ((existing->st_uid != geteuid() || existing->st_gid != getegid()) &&
        fchown(fd, existing->st_uid, existing->st_gid) != 0) {
      // Not root: the owner becomes the caller, but the group can stay when
      // it is one of the caller's, so the group's access is kept.
      (void)fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    }
    ok = fchmod(fd, existing->st_mode & 07777) == 0;
  }
  ok = ok && WriteAll(fd, head, headSize, body, bodySize);
  ok = CloseChecked(fd) && ok;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace

bool ReplaceFileContents(const NativePath &path, const uint8_t *head, size_t headSize,
                         const uint8_t *body, size_t bodySize) {
  try {
    if (path.empty()) {
      return false;
    }
    std::string target;
    if (!ResolveFinalLinks(path, &target)) {
      return false;
    }
    struct stat existing;
    if (stat(target.c_str(), &existing) != 0) {
      if (errno != ENOENT) {
        return false;
      }
      return ReplaceRegularFile(target, nullptr, head, headSize, body, bodySize);
    }
    if (S_ISDIR(existing.st_mode)) {
      return false;
    }
    if (!S_ISREG(existing.st_mode)) {
      return WriteInPlace(target, head, headSize, body, bodySize);
    }
    // The rename would succeed on a file we may not write (it needs only the
    // folder); refuse exactly where a plain overwrite would have failed.
    const int probe = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) {
      return false;
    }
    close(probe);
    return ReplaceRegularFile(target, &existing, head, headSize, body, bodySize);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace zelvo
