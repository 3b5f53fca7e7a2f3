// SPDX-License-Identifier: MIT
// Resolving the destination one component at a time, each step relative to
// a descriptor of the folder it is in, so the rules below see exactly the
// links and files the kernel would reach and no full path is ever built.
#include "linux/destination_resolve_linux.h"

#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "linux/eintr.h"
#include "linux/named_descriptors_linux.h"
#include "linux/open_without_waiting.h"

namespace zelvo {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMaxSymlinkHops = 40;
// PROC_SUPER_MAGIC, from <linux/magic.h>.
constexpr unsigned long kProcFileSystem = 0x9fa0;
// Longer link text than this is not a path anything could open.
constexpr size_t kMaxLinkText = size_t{1} << 16;

struct Walk {
  // The folder the next component is in.
  UniqueFd folder;
  // Whether that folder is the root reached by "/".
  bool atRoot = false;
  // Components still to walk, the next one last.
  std::vector<std::string> pending;
  int links = 0;
  // Which link the rules refused, counted from 1 as met; 0 for none.
  int refusedLink = 0;
  // Descriptors the call itself holds, besides the walk's own folder.
  std::vector<int> held;
};

// Where a component is looked up. Entries of the root reached by "/" go by
// their absolute names, exactly as a plain open reaches them: an emulator
// that gives its programs a system root of their own (qemu-user's -L) maps
// those names, and would map a descriptor of "/" to its own root instead.
struct Place {
  int folder;
  std::string name;
};

Place PlaceOf(const Walk &walk, const std::string &name) {
  return walk.atRoot ? Place{AT_FDCWD, "/" + name} : Place{walk.folder.get(), name};
}

UniqueFd OpenPath(int folder, const char *name, int flags) {
  return UniqueFd(RetryOnInterrupt([&] { return openat(folder, name, flags | O_CLOEXEC); }));
}

UniqueFd OpenPath(const Place &place, int flags) {
  return OpenPath(place.folder, place.name.c_str(), flags);
}

// Puts text's components before those still pending. A trailing slash
// leaves "." as its last component: a final "." asks for a folder, which
// no destination can be.
void QueueComponents(const std::string &text, std::vector<std::string> *pending) {
  std::vector<std::string> parts;
  for (size_t start = 0; start < text.size();) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) {
      slash = text.size();
    }
    if (slash > start) {
      parts.push_back(text.substr(start, slash - start));
    }
    start = slash + 1;
  }
  if (text.back() == '/') {
    parts.push_back(".");
  }
  pending->insert(pending->end(), parts.rbegin(), parts.rend());
}

// Walks text next: from the root when it is absolute, else from the folder
// it was met in, which is how the kernel reads a link's text too.
bool ContinueWith(const std::string &text, Walk *walk) {
  if (text.empty()) {
    errno = ENOENT;
    return false;
  }
  if (text[0] == '/') {
    walk->folder = OpenPath(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
    walk->atRoot = true;
    if (!walk->folder.valid()) {
      return false;
    }
  }
  QueueComponents(text, &walk->pending);
  return true;
}

// The kernel's protected rules, applied whatever the system's setting: in
// a sticky, world-writable folder only what belongs to the caller or to
// the folder's owner is trusted, so nobody can plant a link there that
// steers another user's write, nor a FIFO that receives it or a file that
// keeps its planter as its owner once written.
bool TrustedThere(int folder, uid_t owner) {
  struct stat info;
  if (fstat(folder, &info) != 0) {
    return false;
  }
  const mode_t stickyShared = S_ISVTX | S_IWOTH;
  if ((info.st_mode & stickyShared) != stickyShared || owner == geteuid() || owner == info.st_uid) {
    return true;
  }
  errno = EACCES;
  return false;
}

bool SameObject(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether folder is this process's own descriptor folder (/proc/PID/fd, or
// /proc/PID/task/TID/fd of any of its threads, which share one table),
// however the walk reached it.
bool IsOwnDescriptorFolder(int folder) {
  struct stat here;
  struct stat own;
  if (fstat(folder, &here) != 0) {
    return false;
  }
  if (fstatat(folder, "../../self/fd", &own, 0) == 0 && SameObject(here, own)) {
    return true;
  }
  // A thread's: the "fd" of a folder in this process's task folder.
  struct stat tasks;
  return fstatat(folder, "../fd", &own, 0) == 0 && SameObject(here, own) &&
         fstatat(folder, "../..", &tasks, 0) == 0 &&
         fstatat(folder, "../../../../self/task", &own, 0) == 0 && SameObject(tasks, own);
}

// An entry of this process's descriptor folder is one of its descriptors,
// reached only when it was open before the call began: one the call holds
// itself (its source, the walk's own folder) was not, nor is one closed
// now, so neither is ever written. EBADF for those.
bool MayReachDescriptor(const Walk &walk, const std::string &name) {
  const int fd = DescriptorNumber(name);
  if (fd < 0 || !IsOwnDescriptorFolder(walk.folder.get())) {
    return true;
  }
  const bool held = fd == walk.folder.get() ||
                    std::find(walk.held.begin(), walk.held.end(), fd) != walk.held.end();
  if (held || !DescriptorOpen(fd)) {
    errno = EBADF;
    return false;
  }
  return true;
}

bool MayFollow(Walk *walk, const struct stat &link) {
  if (++walk->links > kMaxSymlinkHops) {
    errno = ELOOP;
    return false;
  }
  if (!TrustedThere(walk->folder.get(), link.st_uid)) {
    walk->refusedLink = errno == EACCES ? walk->links : 0;
    return false;
  }
  return true;
}

bool ReadLinkText(const Place &place, const struct stat &link, std::string *text) {
  // /proc links report a size that is not their length; grow until it fits.
  size_t size = (link.st_size > 0 ? static_cast<size_t>(link.st_size) : 0) + 64;
  while (size <= kMaxLinkText) {
    text->assign(size, '\0');
    const ssize_t length = RetryOnInterrupt(
        [&] { return readlinkat(place.folder, place.name.c_str(), &(*text)[0], text->size()); });
    if (length < 0) {
      return false;
    }
    if (static_cast<size_t>(length) < size) {
      text->resize(static_cast<size_t>(length));
      return true;
    }
    size *= 2;
  }
  errno = ENAMETOOLONG;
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

// A link met before the last component: followed into the folder it leads
// to. A /proc link (/proc/self/cwd, /dev/fd/N of a folder) is taken to the
// object itself, as the kernel does, whatever its path has become.
bool FollowToFolder(const Place &place, const struct stat &link, Walk *walk) {
  bool inProc = false;
  if (!MayFollow(walk, link) || !InProcFileSystem(walk->folder.get(), &inProc)) {
    return false;
  }
  if (inProc) {
    walk->folder = OpenPath(place, O_PATH | O_DIRECTORY);
    walk->atRoot = false;
    return walk->folder.valid();
  }
  std::string text;
  return ReadLinkText(place, link, &text) && ContinueWith(text, walk);
}

bool EnterFolder(const std::string &name, Walk *walk) {
  // The root's parent is the root.
  if (name == "." || (name == ".." && walk->atRoot)) {
    return true;
  }
  if (!MayReachDescriptor(*walk, name)) {
    return false;
  }
  const Place place = PlaceOf(*walk, name);
  UniqueFd next = OpenPath(place, O_PATH | O_NOFOLLOW | O_DIRECTORY);
  if (next.valid()) {
    walk->folder = std::move(next);
    walk->atRoot = false;
    return true;
  }
  // A link opened without following is no folder.
  struct stat info;
  if (errno != ENOTDIR ||
      fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  if (!S_ISLNK(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return FollowToFolder(place, info, walk);
}

// Opened without waiting for a reader, which might never come, and not
// truncated: a regular file behind the link is emptied only by the first
// write, once the image is whole.
UniqueFd OpenForWriting(const Place &place) {
  return OpenForWritingWithoutWaiting(place.folder, place.name.c_str(), 0);
}

// A /proc link (/proc/self/fd/N, reached through /dev/stdout or /dev/fd/N)
// leads to an open object, and its text is that object's path only while
// the path still leads there; otherwise it is a description such as
// "pipe:[1234]" or "/tmp/x (deleted)". Then the object is opened through
// the link itself. False for an error; *opened stays empty when the text
// is to be followed as a path.
bool OpenKernelObject(const Place &place, const std::string &text, UniqueFd *opened) {
  struct stat object;
  if (fstatat(place.folder, place.name.c_str(), &object, 0) != 0) {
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
  *opened = OpenForWriting(place);
  return opened->valid();
}

bool Settle(const std::string &name, const struct stat *info, Walk *walk,
            ResolvedDestination *resolved) {
  resolved->folder = std::move(walk->folder);
  resolved->name = name;
  resolved->exists = info != nullptr;
  if (info != nullptr) {
    resolved->info = *info;
  }
  return true;
}

// The last component: settled when it is absent or anything but a link,
// else the link is followed (*more when its text is still to be walked).
bool ReachEnd(const std::string &name, Walk *walk, ResolvedDestination *resolved, bool *more) {
  *more = false;
  if (name == "." || name == "..") {
    errno = EISDIR;
    return false;
  }
  if (!MayReachDescriptor(*walk, name)) {
    return false;
  }
  const int folder = walk->folder.get();
  const Place place = PlaceOf(*walk, name);
  struct stat info;
  if (fstatat(place.folder, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT && Settle(name, nullptr, walk, resolved);
  }
  if (!S_ISLNK(info.st_mode)) {
    const bool planted = S_ISFIFO(info.st_mode) || S_ISREG(info.st_mode);
    return (!planted || TrustedThere(folder, info.st_uid)) && Settle(name, &info, walk, resolved);
  }
  std::string text;
  bool inProc = false;
  if (!MayFollow(walk, info) || !ReadLinkText(place, info, &text) || text.empty() ||
      !InProcFileSystem(folder, &inProc)) {
    return false;
  }
  if (inProc) {
    if (!OpenKernelObject(place, text, &resolved->opened)) {
      return false;
    }
    if (resolved->opened.valid()) {
      return true;
    }
  }
  *more = true;
  return ContinueWith(text, walk);
}

}  // namespace

bool EnterFolderUnderRules(int folder, const std::string &path, UniqueFd *entered,
                           int *refusedLink) {
  Walk walk;
  *refusedLink = 0;
  walk.folder = folder == AT_FDCWD ? OpenPath(AT_FDCWD, ".", O_PATH | O_DIRECTORY)
                                   : UniqueFd(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (!walk.folder.valid() || !ContinueWith(path, &walk)) {
    return false;
  }
  while (!walk.pending.empty()) {
    const std::string name = std::move(walk.pending.back());
    walk.pending.pop_back();
    if (!EnterFolder(name, &walk)) {
      *refusedLink = walk.refusedLink;
      return false;
    }
  }
  *entered = std::move(walk.folder);
  return true;
}

bool ResolveDestination(const std::string &path, const std::vector<int> &held,
                        ResolvedDestination *resolved) {
  Walk walk;
  walk.held = held;
  if (!path.empty() && path[0] != '/') {
    walk.folder = OpenPath(AT_FDCWD, ".", O_PATH | O_DIRECTORY);
    if (!walk.folder.valid()) {
      return false;
    }
  }
  if (!ContinueWith(path, &walk)) {
    return false;
  }
  while (!walk.pending.empty()) {
    const std::string name = std::move(walk.pending.back());
    walk.pending.pop_back();
    if (!walk.pending.empty()) {
      if (!EnterFolder(name, &walk)) {
        return false;
      }
      continue;
    }
    bool more = false;
    if (!ReachEnd(name, &walk, resolved, &more)) {
      return false;
    }
    if (!more) {
      return true;
    }
  }
  errno = ENOENT;
  return false;
}

}  // namespace zelvo
