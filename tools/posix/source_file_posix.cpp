// SPDX-License-Identifier: MIT
// Sources on Linux: opened with O_PATH, which opens nothing behind the name
// (a FIFO swapped in for a file holds no open, a device's driver is not
// called, a lease is not broken), checked with fstat, and handed to the
// library as /proc/self/fd/N, whose open reaches the very inode the
// descriptor holds and reads it as any open would, a lease waited on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/source_file_posix.h"
#include "source_file.h"
#include "tool_messages.h"

namespace zelvo_tool {

void SourceFile::Close() {
  if (handle_ >= 0) {
    close(static_cast<int>(handle_));
    handle_ = -1;
  }
  libraryName_.clear();
}

void SourceFile::Adopt(intptr_t handle) {
  Close();
  handle_ = handle;
  libraryName_ = "/proc/self/fd/" + std::to_string(handle);
}

// The descriptor holds no open of the file's data, and a rename over an
// open file is allowed: nothing to let through.
void SourceFile::LetReplaceThrough(const std::string &) {}

// /proc/self/fd/N reaches the very inode the library read.
void SourceFile::TellRefusalSource(Failure *failure) const {
  failure->sourceFile = libraryName_;
  failure->sourceUnread = libraryName_.empty();
}

bool OpenFilesCanBeHandedOver(std::string *why) {
  struct stat info;
  if (stat("/proc/self/fd", &info) == 0 && S_ISDIR(info.st_mode)) {
    return true;
  }
  *why =
      "/proc is not mounted: the batch form hands each file it opened to the library as "
      "/proc/self/fd/N";
  return false;
}

SourceKind SourceFile::OpenNamed(const std::string &path) {
  return OpenSourceIn(AT_FDCWD, path.c_str(), this);
}

SourceKind OpenSourceIn(int folder, const char *name, SourceFile *file) {
  const int flags = O_PATH | O_CLOEXEC;
  int fd = -1;
  do {
    fd = openat(folder, name, flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return SourceKind::kFailed;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return SourceKind::kFailed;
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return S_ISDIR(info.st_mode) ? SourceKind::kFolder : SourceKind::kOther;
  }
  file->Adopt(fd);
  return SourceKind::kFile;
}

}  // namespace zelvo_tool
