// SPDX-License-Identifier: MIT
#include "posix/descriptor_names_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "linux/destination_resolve_linux.h"
#include "linux/unique_fd.h"

namespace zelvo_tool {

namespace {

// As the kernel gives up on a chain of links.
constexpr int kMostLinks = 40;

// A descriptor's entry is its number in decimal, with no leading zero, as
// /proc spells it.
bool DescriptorNumber(const std::string &name, int *number) {
  if (name.empty() || name.size() > 9 || (name.size() > 1 && name[0] == '0')) {
    return false;
  }
  int value = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  *number = value;
  return true;
}

bool SameObject(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether folder is this process's folder of descriptors by one of its
// usual names, which holds without /proc mounted.
bool IsDescriptorFolderName(const std::string &folder) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
  const char *const names[] = {"/dev/fd", "/proc/self/fd", "/proc/thread-self/fd"};
  if (folder == own) {
    return true;
  }
  for (const char *name : names) {
    if (folder == name) {
      return true;
    }
  }
  return false;
}

// Whether the folder entered is this process's folder of descriptors by
// device and inode (a name with "." or ".." in it, a link to it of the
// user's own).
bool IsDescriptorFolder(int entered) {
  const char *const names[] = {"/dev/fd", "/proc/self/fd", "/proc/thread-self/fd"};
  struct stat info;
  if (fstat(entered, &info) != 0 || !S_ISDIR(info.st_mode)) {
    return false;
  }
  for (const char *name : names) {
    struct stat known;
    if (stat(name, &known) == 0 && SameObject(info, known)) {
      return true;
    }
  }
  return false;
}

// As the library walks a destination: a link in a sticky, world-writable
// folder (/tmp) that belongs neither to this process's user nor to the
// folder's owner is not followed, whatever fs.protected_symlinks says.
bool TrustedLink(int folder, const struct stat &link) {
  struct stat info;
  const mode_t stickyShared = S_ISVTX | S_IWOTH;
  return fstat(folder, &info) == 0 && ((info.st_mode & stickyShared) != stickyShared ||
                                       link.st_uid == geteuid() || link.st_uid == info.st_uid);
}

// The folder part of path ("." for none) and its last component.
std::string SplitLast(const std::string &path, std::string *name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *name = path;
    return ".";
  }
  *name = path.substr(slash + 1);
  size_t end = slash;
  while (end > 0 && path[end - 1] == '/') {
    --end;
  }
  return end == 0 ? "/" : path.substr(0, end);
}

bool ReadLinkText(int folder, const std::string &name, std::string *text) {
  std::vector<char> buffer(PATH_MAX);
  const ssize_t length = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
    return false;
  }
  text->assign(buffer.data(), static_cast<size_t>(length));
  return true;
}

}  // namespace

int DescriptorNamed(const std::string &path) {
  std::string at = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    std::string name;
    const std::string folder = SplitLast(at, &name);
    int number = -1;
    const bool numbered = DescriptorNumber(name, &number);
    if (numbered && IsDescriptorFolderName(folder)) {
      return number;
    }
    // A link another user planted on the way leaves the name to the
    // library, which refuses it.
    zelvo::UniqueFd entered;
    int refusedLink = 0;
    if (!zelvo::EnterFolderUnderRules(AT_FDCWD, folder, &entered, &refusedLink)) {
      return -1;
    }
    if (numbered && IsDescriptorFolder(entered.get())) {
      return number;
    }
    struct stat info;
    std::string text;
    if (fstatat(entered.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(info.st_mode) || !TrustedLink(entered.get(), info) ||
        !ReadLinkText(entered.get(), name, &text)) {
      return -1;
    }
    at = text[0] == '/' ? text : (folder == "/" ? "/" : folder + "/") + text;
  }
  return -1;
}

}  // namespace zelvo_tool
