// SPDX-License-Identifier: MIT
// Linux implementation of the destination file: the new file is made
// without a name where the file system allows (O_TMPFILE), written at
// offsets, and given its name only when complete, every name relative to a
// descriptor of its folder. Every step that fails returns false with errno
// as the failing call left it (or set here, for what no call reports), and
// the public calls read it at once, before any clean-up runs.
#include <fcntl.h>
#include <sys/resource.h>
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
#include <vector>

#include "file/destination_file.h"
#include "linux/destination_resolve_linux.h"
#include "linux/eintr.h"
#include "linux/kept_attributes_linux.h"
#include "linux/open_without_waiting.h"
#include "linux/unique_fd.h"
#include "linux/write_signal_guard_linux.h"

namespace zelvo {

namespace {

// Larger requests are split: some kernels cap one write near 2 GiB.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Of the destination's name, in its temporary file's name.
constexpr size_t kKeptNameBytes = 64;
constexpr int kNameAttempts = 100;

// Runs handed to one gathered write: a whole block of gathered rows.
constexpr size_t kRunsPerWrite = kRunsPerGatheredCall;

// Fills vectors with the runs from the byte skip of the first, at most
// kRunsPerWrite of them and about kMaxTransfer bytes; returns how many.
size_t VectorsOf(const ByteRun *runs, size_t count, size_t skip, iovec *vectors) {
  size_t used = 0;
  size_t total = 0;
  for (; used < count && used < kRunsPerWrite && total < kMaxTransfer; ++used) {
    const size_t from = used == 0 ? skip : 0;
    const size_t size = std::min(runs[used].size - from, kMaxTransfer - total);
    vectors[used].iov_base = const_cast<uint8_t *>(runs[used].data + from);
    vectors[used].iov_len = size;
    total += size;
  }
  return used;
}

// Writes all of the runs, put end to end, at offset, or from where the
// file is when offset is negative (a FIFO or a device). One call takes
// many runs, so bytes sent twice are copied from the one place they lie.
bool WriteRunsFully(int fd, const ByteRun *runs, size_t count, int64_t offset) {
  size_t skip = 0;  // bytes of runs[0] already written
  for (;;) {
    while (count > 0 && runs[0].size == skip) {
      ++runs;
      --count;
      skip = 0;
    }
    if (count == 0) {
      return true;
    }
    iovec vectors[kRunsPerWrite];
    const int used = static_cast<int>(VectorsOf(runs, count, skip, vectors));
    const ssize_t written = RetryOnInterrupt([&] {
      return offset < 0 ? writev(fd, vectors, used) : pwritev(fd, vectors, used, offset);
    });
    if (written <= 0) {
      if (written == 0) {
        errno = EIO;  // nothing taken, and no reason given
      }
      return false;
    }
    if (offset >= 0) {
      offset += written;
    }
    for (size_t left = static_cast<size_t>(written); left > 0;) {
      const size_t rest = runs[0].size - skip;
      const size_t taken = std::min(left, rest);
      skip += taken;
      left -= taken;
      if (skip == runs[0].size) {
        ++runs;
        --count;
        skip = 0;
      }
    }
  }
}

// Whether a write to a regular file ending at end passes the file-size
// limit, as read now: only such a write raises SIGXFSZ there.
bool PassesSizeLimit(uint64_t end) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) {
    return true;
  }
  return limit.rlim_cur != RLIM_INFINITY && static_cast<uint64_t>(limit.rlim_cur) < end;
}

// WriteRunsFully where the write could raise a signal: a reader gone from
// a pipe or a file-size limit then fails the write instead of ending the
// process. Blocking and taking the signals costs four system calls a
// write, so a regular file within the limit goes without.
bool WriteRunsGuarded(int fd, const ByteRun *runs, size_t count, int64_t offset, bool mayRaise) {
  if (!mayRaise) {
    return WriteRunsFully(fd, runs, count, offset);
  }
  const WriteSignalGuard guard;
  return WriteRunsFully(fd, runs, count, offset);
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
  UniqueFd file(RetryOnInterrupt(
      [&] { return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode); }));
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
    UniqueFd file(RetryOnInterrupt([&] {
      return openat(folder, temporary->c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    }));
    if (file.valid() || errno != EEXIST) {
      return file;
    }
  }
  return UniqueFd();
}

bool LinkAt(const std::string &source, int folder, const std::string &name) {
  return RetryOnInterrupt([&] {
           return linkat(AT_FDCWD, source.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
         }) == 0;
}

bool LinkNameless(int file, int folder, const std::string &name, std::string *temporary) {
  const std::string source = DescriptorPath(file);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    *temporary = TemporaryName(name);
    if (LinkAt(source, folder, *temporary)) {
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  temporary->clear();
  return false;
}

}  // namespace

struct DestinationFileState {
  NativePath path;  // as the caller named it, to resolve again
  int source = -1;  // the call's source, which the path may not reach
  ResolvedDestination destination;
  // The regular file being replaced, open for writing: proof that the
  // caller may write it, and where its kept attributes are read from.
  UniqueFd old;
  struct stat oldInfo {};
  bool replacing = false;
  // The new file; for an in-place destination, the destination itself
  // once the first write has opened it.
  UniqueFd file;
  bool nameless = false;
  std::string temporary;  // a named new file's name, removed unless committed
  bool inPlace = false;
  uint64_t inPlaceNext = 0;  // the offset the next in-place write must start at
  bool failed = false;       // a write failed: nothing may be committed
  bool committed = false;
};

namespace {

// A new file beside the destination: private to the caller while it
// replaces a file (it gets the old file's bits when complete), the usual
// 0666 less the umask otherwise.
bool CreateNewFile(DestinationFileState *state) {
  const int folder = state->destination.folder.get();
  const mode_t mode = state->replacing ? 0600 : 0666;
  state->file = CreateNameless(folder, mode);
  state->nameless = state->file.valid();
  if (!state->nameless) {
    state->file = CreateNamed(folder, state->destination.name, mode, &state->temporary);
  }
  return state->file.valid();
}

// The rename would succeed on a file we may not write (it needs only the
// folder); refuse exactly where a plain overwrite would have failed. The
// descriptor also reads the attributes that are kept, of the file that is
// there now (another call may have replaced it since the lstat).
bool OpenReplaced(DestinationFileState *state) {
  const ResolvedDestination &destination = state->destination;
  state->old = UniqueFd(RetryOnInterrupt([&] {
    return openat(destination.folder.get(), destination.name.c_str(),
                  O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  state->replacing = true;
  if (!state->old.valid() || fstat(state->old.get(), &state->oldInfo) != 0) {
    return false;
  }
  if (!S_ISREG(state->oldInfo.st_mode)) {
    errno = EAGAIN;  // no longer the regular file found a moment ago
    return false;
  }
  return true;
}

// A FIFO or a device: there is no file to swap, so the bytes go into it.
// A FIFO with no reader would block the open for ever: it fails at once
// instead (ENXIO when nobody reads).
bool OpenInPlace(DestinationFileState *state) {
  const ResolvedDestination &destination = state->destination;
  UniqueFd fd =
      OpenForWritingWithoutWaiting(destination.folder.get(), destination.name.c_str(), O_NOFOLLOW);
  // Not a regular file swapped in meanwhile, which this would overwrite.
  struct stat info;
  if (!fd.valid() || fstat(fd.get(), &info) != 0) {
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    errno = EAGAIN;
    return false;
  }
  state->file = std::move(fd);
  return true;
}

// A regular file reached through a /proc link (a deleted file's
// /dev/fd/N) is written in place too: emptied by the first write, so a
// call that failed before it leaves the file as it was.
bool StartInPlace(DestinationFileState *state) {
  if (!state->file.valid()) {
    return OpenInPlace(state);
  }
  struct stat info;
  return fstat(state->file.get(), &info) == 0 &&
         (!S_ISREG(info.st_mode) || ftruncate(state->file.get(), 0) == 0);
}

// Whether size bytes at offset may be written in place now: in order only,
// the destination opened by the first.
bool ReadyInPlace(DestinationFileState *state, uint64_t offset, uint64_t size) {
  if (offset != state->inPlaceNext) {
    errno = EINVAL;
    return false;
  }
  if (offset == 0 && !StartInPlace(state)) {
    return false;
  }
  state->inPlaceNext += size;
  return true;
}

bool SameFolder(int a, int b) {
  struct stat first;
  struct stat second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// A name that appeared since the destination was resolved is replaced as
// one that was there from the start: the path resolved again under the
// same rules (another user's file planted in a shared folder is refused),
// the file there opened for writing, and its attributes kept.
bool AdoptAppearedName(DestinationFileState *state) {
  ResolvedDestination again;
  const std::vector<int> held = {state->source, state->file.get(), state->old.get()};
  if (!ResolveDestination(state->path, held, &again) || again.opened.valid() || !again.exists ||
      !S_ISREG(again.info.st_mode) || again.name != state->destination.name ||
      !SameFolder(again.folder.get(), state->destination.folder.get())) {
    return false;
  }
  return OpenReplaced(state) && KeepAttributes(state->old.get(), state->oldInfo, state->file.get());
}

// The new file under the destination's name where nothing has it: linkat
// never takes a name that exists, nor does a rename told not to replace.
// One change of the folder, so concurrent calls writing into the same
// folder do not wait on each other. EEXIST when a name appeared meanwhile.
bool ClaimFreeName(DestinationFileState *state) {
  const int folder = state->destination.folder.get();
  const std::string &name = state->destination.name;
  if (state->nameless) {
    return LinkAt(DescriptorPath(state->file.get()), folder, name);
  }
  if (renameat2(folder, state->temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // A file system or kernel that cannot promise not to replace: a plain
  // rename, as before either could.
  return (errno == EINVAL || errno == ENOSYS) &&
         renameat(folder, state->temporary.c_str(), folder, name.c_str()) == 0;
}

// Every write succeeded: the new file takes the destination's name, so on
// failure whatever was there stays as it was.
bool LinkNewFile(DestinationFileState *state) {
  const int file = state->file.get();
  // After the writes: a write by anyone but root clears set-id bits.
  bool ok = !state->replacing || KeepAttributes(state->old.get(), state->oldInfo, file);
#if defined(SYNC_FILE_RANGE_WRITE)
  // Renaming over a file makes ext4 start writing the new one out while it
  // holds the folder's lock, which every other rename or new name in that
  // folder then waits for; started here, outside the lock, that work is
  // already under way. It does not wait for the disk.
  if (ok && state->replacing) {
    (void)sync_file_range(file, 0, 0, SYNC_FILE_RANGE_WRITE);
  }
#endif
  // Closing reports late write errors (a network file system's) but would
  // lose a nameless file; closing a duplicate flushes just the same.
  if (!ok || !UniqueFd(fcntl(file, F_DUPFD_CLOEXEC, 0)).CloseChecked()) {
    return false;
  }
  if (!state->replacing) {
    if (ClaimFreeName(state)) {
      return true;
    }
    if (errno != EEXIST || !AdoptAppearedName(state)) {
      return false;
    }
  }
  const int folder = state->destination.folder.get();
  const std::string &name = state->destination.name;
  if (state->nameless && !LinkNameless(file, folder, name, &state->temporary)) {
    return false;
  }
  return renameat(folder, state->temporary.c_str(), folder, name.c_str()) == 0;
}

bool OpenDestination(const NativePath &path, DestinationFileState *state) {
  state->path = path;
  if (path.empty()) {
    errno = ENOENT;  // as open("") says
    return false;
  }
  if (!ResolveDestination(path, {state->source}, &state->destination)) {
    return false;
  }
  ResolvedDestination &destination = state->destination;
  if (destination.opened.valid()) {
    // A kernel object with no name to replace, already open for writing.
    state->inPlace = true;
    state->file = std::move(destination.opened);
    return true;
  }
  if (!destination.exists) {
    return CreateNewFile(state);
  }
  const mode_t type = destination.info.st_mode & S_IFMT;
  if (type == S_IFDIR) {
    errno = EISDIR;
    return false;
  }
  if (type != S_IFREG) {
    state->inPlace = true;  // opened by the first write
    return true;
  }
  return OpenReplaced(state) && CreateNewFile(state);
}

}  // namespace

DestinationFile::DestinationFile() = default;

DestinationFile::~DestinationFile() {
  if (state_ && !state_->committed && !state_->temporary.empty()) {
    unlinkat(state_->destination.folder.get(), state_->temporary.c_str(), 0);
  }
}

// The size is only a hint for systems that reserve space up front.
bool DestinationFile::Open(const NativePath &path, uint64_t /*size*/, intptr_t callSource) {
  try {
    state_.reset(new DestinationFileState());
    state_->source = static_cast<int>(callSource);
    if (OpenDestination(path, state_.get())) {
      return true;
    }
    error_ = LastSystemError();
  } catch (const std::bad_alloc &) {
    error_ = SystemErrorOf(FoundError::kNoMemory);
  }
  state_.reset();
  return false;
}

bool DestinationFile::TakesPositionalWrites() const {
  return state_ && !state_->inPlace;
}

bool DestinationFile::WriteAt(uint64_t offset, const uint8_t *data, size_t size) {
  ByteRun run;
  run.data = data;
  run.size = size;
  return WriteGatheredAt(offset, &run, 1);
}

bool DestinationFile::TakesGatheredWrites() const {
  return true;
}

bool DestinationFile::WriteGatheredAt(uint64_t offset, const ByteRun *runs, size_t count) {
  if (!state_ || state_->failed) {
    return false;
  }
  uint64_t size = 0;
  bool fits = true;
  for (size_t i = 0; i < count && fits; ++i) {
    fits = runs[i].size <= static_cast<uint64_t>(INT64_MAX) - size;
    size += fits ? runs[i].size : 0;
  }
  if (!fits || offset > static_cast<uint64_t>(INT64_MAX) - size) {
    error_ = EFBIG;
    state_->failed = true;
    return false;
  }
  // In place, the file is opened by the first write; it may be a pipe.
  const bool written =
      state_->inPlace
          ? ReadyInPlace(state_.get(), offset, size) &&
                WriteRunsGuarded(state_->file.get(), runs, count, -1, true)
          : WriteRunsGuarded(state_->file.get(), runs, count, static_cast<int64_t>(offset),
                             PassesSizeLimit(offset + size));
  if (!written) {
    error_ = LastSystemError();
  }
  state_->failed = !written;
  return written;
}

bool DestinationFile::Commit() {
  if (!state_ || state_->committed || state_->failed) {
    return false;
  }
  try {
    const bool done = state_->inPlace ? state_->file.valid() && state_->file.CloseChecked()
                                      : LinkNewFile(state_.get());
    state_->committed = done;
    if (done) {
      state_->temporary.clear();
    } else {
      error_ = LastSystemError();
    }
    return done;
  } catch (const std::bad_alloc &) {
    error_ = SystemErrorOf(FoundError::kNoMemory);
    return false;
  }
}

}  // namespace zelvo
