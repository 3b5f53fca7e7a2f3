// Resolving the destination one link at a time, each step relative to a
// descriptor of the folder it is in, so the rules below see exactly the
// link the kernel would follow and no full path is ever built.
#include "linux/destination_resolve_linux.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zelvo {

namespace {

// As many hops as the kernel itself follows.
constexpr int kMaxSymlinkHops = 40;
// PROC_SUPER_MAGIC, from <linux/magic.h>.
constexpr unsigned long kProcFileSystem = 0x9fa0;
// Longer link text than this is not a path anything could open.
constexpr size_t kMaxLinkText = size_t{1} << 16;

// The folder part (as openat takes it) and the last component; false when
// there is no last component ("out/"), which a plain open refuses too.
bool Split(const std::string &path, std::string *folder, std::string *name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
  return !name->empty();
}

UniqueFd OpenFolder(int base, const std::string &folder) {
  return UniqueFd(openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The kernel's protected-symlinks rule, applied whatever the system's
// setting: in a sticky, world-writable folder only links of the caller or
// of the folder's owner are followed, so nobody can plant one there that
// steers another user's write.
bool MayFollow(int folder, const struct stat &link) {
  struct stat owner;
  if (fstat(folder, &owner) != 0) {
    return false;
  }
  const mode_t stickyShared = S_ISVTX | S_IWOTH;
  if ((owner.st_mode & stickyShared) != stickyShared) {
    return true;
  }
  return link.st_uid == geteuid() || link.st_uid == owner.st_uid;
}

bool ReadLinkText(int folder, const std::string &name, const struct stat &link, std::string *text) {
  // /proc links report a size that is not their length; grow until it fits.
  size_t size = (link.st_size > 0 ? static_cast<size_t>(link.st_size) : 0) + 64;
  while (size <= kMaxLinkText) {
    text->assign(size, '\0');
    const ssize_t length = readlinkat(folder, name.c_str(), &(*text)[0], size);
    if (length < 0) {
      return false;
    }
    if (static_cast<size_t>(length) < size) {
      text->resize(static_cast<size_t>(length));
      return !text->empty();
    }
    size *= 2;
  }
  return false;
}

bool InProcFileSystem(int folder, bool *inProc) {
  struct statfs where;
  if (fstatfs(folder, &where) != 0) {
    return false;
  }
  *inProc = static_cast<unsigned long>(where.f_type) == kProcFileSystem;
  return true;
}

// A /proc link (/proc/self/fd/N, reached through /dev/stdout or /dev/fd/N)
// leads to an open object, and its text is that object's path only while
// the path still leads there; otherwise it is a description such as
// "pipe:[1234]" or "/tmp/x (deleted)". Then the object is opened through
// the link itself. False for an error; *opened stays empty when the text
// is to be followed as a path.
bool OpenKernelObject(int folder, const std::string &name, const std::string &text,
                      UniqueFd *opened) {
  struct stat object;
  if (fstatat(folder, name.c_str(), &object, 0) != 0) {
    return false;
  }
  struct stat named;
  if (text[0] == '/' && stat(text.c_str(), &named) == 0 && named.st_dev == object.st_dev &&
      named.st_ino == object.st_ino) {
    return true;
  }
  if (S_ISDIR(object.st_mode)) {
    errno = EISDIR;
    return false;
  }
  opened->Reset(openat(folder, name.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC));
  return opened->valid();
}

}  // namespace

bool ResolveDestination(const std::string &path, ResolvedDestination *resolved) {
  std::string folderPart;
  std::string name;
  if (!Split(path, &folderPart, &name)) {
    return false;
  }
  UniqueFd folder = OpenFolder(AT_FDCWD, folderPart);
  if (!folder.valid()) {
    return false;
  }
  for (int hop = 0; hop <= kMaxSymlinkHops; ++hop) {
    struct stat info;
    if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        return false;
      }
      resolved->folder = std::move(folder);
      resolved->name = name;
      resolved->exists = false;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      resolved->folder = std::move(folder);
      resolved->name = name;
      resolved->exists = true;
      resolved->info = info;
      return true;
    }
    if (!MayFollow(folder.get(), info)) {
      errno = EACCES;
      return false;
    }
    std::string text;
    bool inProc = false;
    if (!ReadLinkText(folder.get(), name, info, &text) ||
        !InProcFileSystem(folder.get(), &inProc)) {
      return false;
    }
    if (inProc) {
      if (!OpenKernelObject(folder.get(), name, text, &resolved->opened)) {
        return false;
      }
      if (resolved->opened.valid()) {
        return true;
      }
    }
    if (!Split(text, &folderPart, &name)) {
      return false;
    }
    folder = OpenFolder(folder.get(), folderPart);
    if (!folder.valid()) {
      return false;
    }
  }
  errno = ELOOP;
  return false;
}

}  // namespace zelvo
