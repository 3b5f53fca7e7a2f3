// SPDX-License-Identifier: MIT
// The output folders of -r on POSIX systems, made and entered through the
// descriptor of the folder above each, every folder entered under the
// library's rule (EnterFolderUnderRules) and every one made with mkdirat
// in a folder so entered, never through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "file_names.h"
#include "linux/destination_resolve_linux.h"
#include "output_folders.h"
#include "posix/descriptor_posix.h"

namespace zelvo_tool {

namespace {

// Enough to make and open names below it, with no need to read it.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string SystemReason(const std::string &what, int error) {
  return what + ": " + std::strerror(error);
}

bool IdentityOfFd(int fd, FolderIdentity *identity) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    return false;
  }
  identity->device = static_cast<uint64_t>(info.st_dev);
  identity->index = static_cast<uint64_t>(info.st_ino);
  return true;
}

// Enters name in parent, making it when nothing has that name; -1 with why
// (about the folder's path, built only then) otherwise. A link that leads
// nowhere is not made through.
int EnterOrMake(int parent, const std::string &name, const std::function<std::string()> &path,
                bool *made, std::string *why) {
  *made = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    zelvo::UniqueFd entered;
    int refusedLink = 0;
    if (zelvo::EnterFolderUnderRules(parent, name, &entered, &refusedLink)) {
      return entered.Release();
    }
    const int error = errno;
    struct stat info;
    if (refusedLink != 0) {
      // The first link met is name itself; a later one, a step of its chain.
      *why = path() + (refusedLink == 1 ? " is" : " leads through") +
             " a link another user made in a shared sticky folder; not followed";
      return -1;
    }
    if (error == ENOTDIR) {
      *why = path() + " is not a folder";
      return -1;
    }
    if (error != ENOENT || attempt > 0 ||
        fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      *why = SystemReason("cannot enter the folder " + path(), error);
      return -1;
    }
    if (mkdirat(parent, name.c_str(), 0777) == 0) {
      *made = true;
    } else if (errno != EEXIST) {  // EEXIST: made by someone else just now
      *why = SystemReason("cannot make the folder " + path(), errno);
      return -1;
    }
  }
  return -1;
}

// The identity of folder, made or entered as path; false with why. The
// path, as long as the tree is deep, is built only for that line.
bool Identity(int folder, const std::function<std::string()> &path, FolderIdentity *identity,
              std::string *why) {
  if (IdentityOfFd(folder, identity)) {
    return true;
  }
  const int error = errno;
  *why = SystemReason("cannot enter the folder " + path(), error);
  return false;
}

// From the output folder of level from - 1 (a descriptor that stays open)
// up to that of level to - 1 through "..", each step checked: a folder
// reached through a link has another parent. A new descriptor, or -1 when
// a step leads elsewhere and the way is to be found again from FOLDER.
int ClimbTo(int folder, size_t from, size_t to, const std::vector<FolderIdentity> &identities) {
  Descriptor at;
  at.Reset(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  for (size_t level = from; level > to && at.get() >= 0; --level) {
    Descriptor up;
    up.Reset(openat(at.get(), "..", kFolderFlags));
    FolderIdentity found{};
    if (up.get() < 0 || !IdentityOfFd(up.get(), &found) ||
        !SameFolder(found, identities[level - 2])) {
      return -1;
    }
    at.Swap(up);
  }
  return at.Release();
}

// FOLDER under the rule, so a link planted on its way is not taken, and
// the tree's folder in it (FOLDER itself for a tree walked as "."); -1
// with why.
int EnterTop(const std::string &top, const std::string &treeName,
             const std::function<std::string()> &treePath, bool *made, std::string *why) {
  *made = false;
  zelvo::UniqueFd entered;
  int refusedLink = 0;
  if (!zelvo::EnterFolderUnderRules(AT_FDCWD, top, &entered, &refusedLink)) {
    *why = refusedLink != 0 ? top +
                                  " is reached through a link another user made in a shared sticky "
                                  "folder; not followed"
                            : SystemReason("cannot enter the folder " + top, errno);
    return -1;
  }
  if (treeName.empty()) {
    return entered.Release();
  }
  return EnterOrMake(entered.get(), treeName, treePath, made, why);
}

}  // namespace

OutputFolder::~OutputFolder() {
  close(static_cast<int>(handle_));
}

std::shared_ptr<const OutputFolder> OutputFolders::MakeChain(size_t common, size_t previous,
                                                             std::string *why) {
  Descriptor folder;
  if (common > 0) {
    folder.Reset(ClimbTo(static_cast<int>(last_->handle()), previous, common, identities_));
  }
  size_t level = common;  // folder is the output folder of chain_[level - 1]
  if (folder.get() < 0) {
    bool made = false;
    const auto path = [this] { return OutputPath(0); };
    folder.Reset(EnterTop(top_, treeName_, path, &made, why));
    FolderIdentity identity{};
    if (folder.get() < 0 || !Identity(folder.get(), path, &identity, why)) {
      return nullptr;
    }
    Record(0, identity, made);
    level = 1;
  }
  for (; level < chain_.size(); ++level) {
    bool made = false;
    Descriptor next;
    const auto path = [this, level] { return OutputPath(level); };
    next.Reset(EnterOrMake(folder.get(), chain_[level]->name, path, &made, why));
    FolderIdentity identity{};
    if (next.get() < 0 || !Identity(next.get(), path, &identity, why)) {
      return nullptr;
    }
    Record(level, identity, made);
    folder.Swap(next);
  }
  const int fd = folder.Release();
  return std::make_shared<const OutputFolder>(fd, "/proc/self/fd/" + std::to_string(fd),
                                              identities_.back());
}

}  // namespace zelvo_tool
