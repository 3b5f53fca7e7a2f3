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
    bool refused = false;
    if (zelvo::EnterFolderUnderRules(parent, name, &entered, &refused)) {
      return entered.Release();
    }
    const int error = errno;
    struct stat info;
    if (refused) {
      *why = path() + " is a link another user made in a shared sticky folder; not followed";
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

}  // namespace

OutputFolder::~OutputFolder() {
  close(static_cast<int>(handle_));
}

std::shared_ptr<const OutputFolder> OutputFolders::MakeChain(size_t common, size_t previous,
                                                             std::string *why) {
  Descriptor folder;
  size_t level = 0;  // folder is the output folder of chain_[level - 1]
  if (common > 0) {
    folder.Reset(fcntl(static_cast<int>(last_->handle()), F_DUPFD_CLOEXEC, 0));
    // Up through "..", each step checked: a folder reached through a link
    // has another parent, and is then found again from FOLDER.
    for (level = previous; level > common; --level) {
      Descriptor up;
      up.Reset(openat(folder.get(), "..", kFolderFlags));
      FolderIdentity found{};
      if (up.get() < 0 || !IdentityOfFd(up.get(), &found) ||
          !SameFolder(found, identities_[level - 2])) {
        folder.Close();
        break;
      }
      folder.Swap(up);
    }
  }
  if (folder.get() < 0) {
    // FOLDER under the same rule: a link planted on its way is not taken.
    zelvo::UniqueFd top;
    bool refused = false;
    if (!zelvo::EnterFolderUnderRules(AT_FDCWD, top_, &top, &refused)) {
      *why = refused ? top_ +
                           " is reached through a link another user made in a shared sticky "
                           "folder; not followed"
                     : SystemReason("cannot enter the folder " + top_, errno);
      return nullptr;
    }
    folder.Reset(top.Release());
    level = 0;
    if (!treeName_.empty()) {
      bool made = false;
      folder.Reset(EnterOrMake(
          folder.get(), treeName_, [this] { return OutputPath(0); }, &made, why));
      if (folder.get() < 0) {
        return nullptr;
      }
    }
    if (!IdentityOfFd(folder.get(), &identities_[0])) {
      *why = SystemReason("cannot enter the folder " + OutputPath(0), errno);
      return nullptr;
    }
    level = 1;
  }
  for (; level < chain_.size(); ++level) {
    bool made = false;
    Descriptor next;
    next.Reset(EnterOrMake(
        folder.get(), chain_[level]->name, [this, level] { return OutputPath(level); }, &made,
        why));
    if (next.get() < 0) {
      return nullptr;
    }
    if (!IdentityOfFd(next.get(), &identities_[level])) {
      *why = SystemReason("cannot enter the folder " + OutputPath(level), errno);
      return nullptr;
    }
    if (made) {
      RememberMade(identities_[level]);
    }
    folder.Swap(next);
  }
  const int fd = folder.Release();
  return std::make_shared<const OutputFolder>(fd, "/proc/self/fd/" + std::to_string(fd),
                                              identities_.back());
}

}  // namespace zelvo_tool
