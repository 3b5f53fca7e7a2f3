// SPDX-License-Identifier: MIT
// The output folders of -r on POSIX systems, made and entered through the
// descriptor of the folder above each.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_names.h"
#include "output_folders.h"
#include "posix/descriptor_posix.h"

namespace zelvo_tool {

namespace {

// Enough to make and open names below it, with no need to read it.
#if defined(O_PATH)
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

std::string SystemReason(const std::string &what, int error) {
  return what + ": " + std::strerror(error);
}

// The kernel's protected-links rule: in a sticky world-writable folder a
// link is followed only when it belongs to the caller or to the folder's
// owner, so no other user of a shared folder can point the writes
// elsewhere.
bool MayFollow(const struct stat &folder, const struct stat &link) {
  const mode_t shared = S_ISVTX | S_IWOTH;
  return (folder.st_mode & shared) != shared || link.st_uid == geteuid() ||
         link.st_uid == folder.st_uid;
}

// name in parent is no folder of its own: follows it when it is a link the
// rule allows, else says what it is.
int EnterThroughLink(int parent, const std::string &name, const std::string &path,
                     std::string *why) {
  struct stat link;
  struct stat folder;
  if (fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
    *why = path + " is not a folder";
    return -1;
  }
  if (fstat(parent, &folder) != 0 || !MayFollow(folder, link)) {
    *why = path + " is a link another user made in a shared sticky folder; not followed";
    return -1;
  }
  const int fd = openat(parent, name.c_str(), kFolderFlags);
  if (fd < 0) {
    *why = SystemReason("cannot enter the folder " + path, errno);
  }
  return fd;
}

}  // namespace

bool OutputFolders::MakePath(const std::string &below, std::string *why) {
  Descriptor folder;
  folder.Reset(open(top_.c_str(), kFolderFlags));  // FOLDER as named, resolved as the system does
  if (folder.get() < 0) {
    *why = SystemReason("cannot enter the folder " + top_, errno);
    return false;
  }
  std::string path = top_;
  for (const std::string &name : Components(below)) {
    path = JoinPath(path, name);
    Descriptor next;
    next.Reset(openat(folder.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    bool made = false;
    if (next.get() < 0 && errno == ENOENT) {
      if (mkdirat(folder.get(), name.c_str(), 0777) == 0) {
        made = true;
      } else if (errno != EEXIST) {  // EEXIST: another worker made it just now
        *why = SystemReason("cannot make the folder " + path, errno);
        return false;
      }
      next.Reset(openat(folder.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    }
    struct stat info;
    if (next.get() >= 0 && made && fstat(next.get(), &info) == 0) {
      FolderIdentity identity{};
      identity.device = static_cast<uint64_t>(info.st_dev);
      identity.index = static_cast<uint64_t>(info.st_ino);
      RememberMade(identity);
    }
    if (next.get() < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      next.Reset(EnterThroughLink(folder.get(), name, path, why));
      if (next.get() < 0) {
        return false;
      }
    } else if (next.get() < 0) {
      *why = SystemReason("cannot enter the folder " + path, errno);
      return false;
    }
    folder.Swap(next);
  }
  return true;
}

}  // namespace zelvo_tool
