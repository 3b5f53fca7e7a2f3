// SPDX-License-Identifier: MIT
// The copy floor: what any resizer that reads its whole source and writes
// a destination of a given size costs the machine at least. It reads every
// byte of SOURCE and writes BYTES bytes in 256 KiB calls, the writes spread
// over the reads as a resizer's bands are, into a new file made the way
// the library makes one: without a name (O_TMPFILE) in the destination's
// folder, then linked under its name, or, where the name exists, linked
// under a temporary name that is renamed over it after its write-back has
// been started. DESTINATION - writes standard output instead (a pipe).
//
//   zelvo-copy-floor SOURCE DESTINATION BYTES
//
// Exit status 0 when every byte was read and written, 1 otherwise, with
// the failing call on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr size_t kBlockBytes = size_t{256} << 10;
// The kernel copies into and out of a page-aligned buffer several times
// faster on some CPUs than into one a few bytes off, as malloc gives.
constexpr size_t kBufferAlignment = 4096;

struct FreeBuffer {
  void operator()(uint8_t *buffer) const { std::free(buffer); }
};
using Buffer = std::unique_ptr<uint8_t, FreeBuffer>;

Buffer AlignedBlock() {
  void *memory = nullptr;
  if (posix_memalign(&memory, kBufferAlignment, kBlockBytes) != 0) {
    return Buffer();
  }
  std::memset(memory, 0, kBlockBytes);
  return Buffer(static_cast<uint8_t *>(memory));
}

bool Fail(const char *what) {
  std::fprintf(stderr, "zelvo-copy-floor: %s: %s\n", what, std::strerror(errno));
  return false;
}

bool WriteAll(int fd, const uint8_t *data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return Fail("write");
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Writes whole blocks while the destination is behind its share of what
// has been read, and at the end (finished) whatever is left.
bool CatchUp(int out, const uint8_t *block, uint64_t target, uint64_t *written) {
  while (*written < target) {
    const uint64_t left = target - *written;
    const size_t part = left < kBlockBytes ? static_cast<size_t>(left) : kBlockBytes;
    if (!WriteAll(out, block, part)) {
      return false;
    }
    *written += part;
  }
  return true;
}

// The destination's share of the first `read` of `total` source bytes,
// rounded down to whole blocks until the source is all read.
uint64_t ShareOf(uint64_t bytes, uint64_t read, uint64_t total, bool finished) {
  if (finished || total == 0) {
    return bytes;
  }
  // In double, which no file size overflows; read <= total keeps the
  // share at most bytes, so it converts back exactly within range.
  const double fraction = static_cast<double>(read) / static_cast<double>(total);
  const uint64_t share = static_cast<uint64_t>(static_cast<double>(bytes) * fraction);
  const uint64_t capped = share < bytes ? share : bytes;
  return capped / kBlockBytes * kBlockBytes;
}

bool Copy(int in, uint64_t total, int out, uint64_t bytes) {
  const Buffer block = AlignedBlock();
  if (!block) {
    return Fail("posix_memalign");
  }
  uint64_t read_so_far = 0;
  uint64_t written = 0;
  for (;;) {
    const ssize_t got = read(in, block.get(), kBlockBytes);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return Fail("read");
    }
    read_so_far += static_cast<uint64_t>(got);
    const bool finished = got == 0;
    if (!CatchUp(out, block.get(), ShareOf(bytes, read_so_far, total, finished), &written)) {
      return false;
    }
    if (finished) {
      return true;
    }
  }
}

struct Place {
  std::string folder;
  std::string name;
};

Place SplitPath(const std::string &path) {
  Place place;
  const size_t slash = path.rfind('/');
  place.folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  return place;
}

std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// The written file under its name: linked where the name is free, else
// linked beside it and renamed over it, its write-back started first.
bool Publish(int folder, int file, const std::string &name) {
  struct stat info;
  const bool replacing = fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing) {
    return linkat(AT_FDCWD, DescriptorPath(file).c_str(), folder, name.c_str(),
                  AT_SYMLINK_FOLLOW) == 0 ||
           Fail("linkat");
  }
  (void)sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
  const std::string temporary = "." + name + "." + std::to_string(getpid()) + ".tmp";
  if (linkat(AT_FDCWD, DescriptorPath(file).c_str(), folder, temporary.c_str(),
             AT_SYMLINK_FOLLOW) != 0) {
    return Fail("linkat");
  }
  return renameat(folder, temporary.c_str(), folder, name.c_str()) == 0 || Fail("renameat");
}

bool CopyIntoFile(int in, uint64_t total, const std::string &path, uint64_t bytes) {
  const Place place = SplitPath(path);
  const int folder = open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    return Fail("open folder");
  }
  const int file = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  bool ok = file >= 0 || Fail("open O_TMPFILE");
  ok = ok && Copy(in, total, file, bytes) && Publish(folder, file, place.name);
  if (file >= 0 && close(file) != 0 && ok) {
    ok = Fail("close");
  }
  close(folder);
  return ok;
}

bool ParseBytes(const char *text, uint64_t *bytes) {
  char *end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') {
    return false;
  }
  *bytes = value;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  uint64_t bytes = 0;
  if (argc != 4 || !ParseBytes(argv[3], &bytes)) {
    std::fprintf(stderr, "usage: zelvo-copy-floor SOURCE DESTINATION|- BYTES\n");
    return 2;
  }
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) {
    Fail(argv[1]);
    return 1;
  }
  const uint64_t total = static_cast<uint64_t>(info.st_size);
  const std::string destination = argv[2];
  const bool ok = destination == "-" ? Copy(in, total, STDOUT_FILENO, bytes)
                                     : CopyIntoFile(in, total, destination, bytes);
  close(in);
  return ok ? 0 : 1;
}
