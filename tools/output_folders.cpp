// SPDX-License-Identifier: MIT
#include "output_folders.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "file_names.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/descriptor_posix.h"
#endif

namespace zelvo_tool {

namespace {

// The components of a path below FOLDER, in order.
std::vector<std::string> Components(const std::string &below) {
  std::vector<std::string> components;
  std::string component;
  for (const char c : below) {
    if (!IsPathSeparator(c)) {
      component += c;
    } else if (!component.empty()) {
      components.push_back(std::move(component));
      component.clear();
    }
  }
  if (!component.empty()) {
    components.push_back(std::move(component));
  }
  return components;
}

}  // namespace

bool OutputFolders::Prepare(const std::string &below, std::string *why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_.count(below) != 0) {
      return true;
    }
  }
  if (!MakePath(below, why)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ready_.insert(below);
  return true;
}

bool OutputFolders::Made(const FolderIdentity &identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  return made_.count({identity.device, identity.index}) != 0;
}

void OutputFolders::RememberMade(const FolderIdentity &identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  made_.insert({identity.device, identity.index});
}

#if defined(_WIN32)
// Windows has no protected-links rule: a folder on the way is made or
// taken by its path, as the system resolves it.
bool OutputFolders::MakePath(const std::string &below, std::string *why) {
  std::string path = top_;
  for (const std::string &name : Components(below)) {
    path = JoinPath(path, name);
    PathString wide;
    if (!ToPathString(path, &wide)) {
      *why = path + ": the name is not valid UTF-8";
      return false;
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
      FolderIdentity identity{};
      if (FindFolderIdentity(path, &identity)) {
        RememberMade(identity);
      }
      continue;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) {
      *why = "cannot make the folder " + path + " (system error " + std::to_string(error) + ")";
      return false;
    }
    if (!IsFolder(path)) {
      *why = path + " is not a folder";
      return false;
    }
  }
  return true;
}
#else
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
#endif

}  // namespace zelvo_tool
