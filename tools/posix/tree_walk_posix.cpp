// SPDX-License-Identifier: MIT
// The walk of -r on POSIX systems: each folder read through a stream of its
// own descriptor, each subfolder entered through its parent's.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "console.h"
#include "file_names.h"
#include "posix/descriptor_posix.h"
#include "tree_walk.h"

namespace zelvo_tool {

namespace {

const char kCannotRead[] = "cannot read the folder: ";

struct FolderStream {
  DIR *stream = nullptr;
  ~FolderStream() {
    if (stream != nullptr) {
      closedir(stream);
    }
  }
};

FolderIdentity IdentityOf(const struct stat &info) {
  FolderIdentity identity{};
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  return identity;
}

bool SkipFolder(int fd, const TreeVisitor &visitor) {
  struct stat info;
  return fstat(fd, &info) == 0 && visitor.skip(IdentityOf(info));
}

enum class EntryKind { kOther, kFile, kFolder };

// What the walk does with an entry. A link counts as the file it names;
// one that names nothing is taken too, so the run says it cannot be
// opened. FIFOs, devices and sockets hold no BMP file to read.
EntryKind Classify(int folder, const dirent &entry) {
  unsigned char type = entry.d_type;
  struct stat info;
  if (type == DT_UNKNOWN) {
    if (fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return EntryKind::kOther;  // gone since the folder was read
    }
    type = S_ISDIR(info.st_mode)   ? DT_DIR
           : S_ISREG(info.st_mode) ? DT_REG
           : S_ISLNK(info.st_mode) ? DT_LNK
                                   : DT_UNKNOWN;
  }
  if (type == DT_DIR) {
    return EntryKind::kFolder;
  }
  if (!HasBmpExtension(entry.d_name)) {
    return EntryKind::kOther;
  }
  if (type == DT_REG) {
    return EntryKind::kFile;
  }
  if (type == DT_LNK && (fstatat(folder, entry.d_name, &info, 0) != 0 || S_ISREG(info.st_mode))) {
    return EntryKind::kFile;
  }
  return EntryKind::kOther;
}

bool WalkFolder(int folder, const std::string &path, const std::string &below,
                const TreeVisitor &visitor);

// Enters a subfolder through the descriptor of the folder holding it, so
// a folder swapped for a link after it was read is not followed either.
bool EnterFolder(int parent, const std::string &name, const std::string &path,
                 const std::string &below, const TreeVisitor &visitor) {
  Descriptor folder;
  folder.Reset(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.get() < 0) {
    if (errno != ELOOP && errno != ENOTDIR) {
      visitor.failed(path, kCannotRead + std::string(std::strerror(errno)));
    }
    return true;
  }
  return SkipFolder(folder.get(), visitor) || WalkFolder(folder.get(), path, below, visitor);
}

// Reads the whole folder, handing out its files as they come, then walks
// its subfolders with the stream closed.
bool WalkFolder(int folder, const std::string &path, const std::string &below,
                const TreeVisitor &visitor) {
  std::vector<std::string> subfolders;
  {
    FolderStream reader;
    const int readerFd = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    reader.stream = readerFd >= 0 ? fdopendir(readerFd) : nullptr;
    if (reader.stream == nullptr) {
      visitor.failed(path, kCannotRead + std::string(std::strerror(errno)));
      if (readerFd >= 0) {
        close(readerFd);
      }
      return true;
    }
    for (;;) {
      errno = 0;
      const dirent *entry = readdir(reader.stream);
      if (entry == nullptr) {
        if (errno != 0) {
          visitor.failed(path, kCannotRead + std::string(std::strerror(errno)));
        }
        break;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      const EntryKind kind = Classify(folder, *entry);
      if (kind == EntryKind::kFolder) {
        subfolders.push_back(name);
      } else if (kind == EntryKind::kFile && !visitor.file(JoinPath(path, name), below, name)) {
        return false;
      }
    }
  }
  for (const std::string &name : subfolders) {
    if (Interrupted() ||
        !EnterFolder(folder, name, JoinPath(path, name), JoinBelow(below, name), visitor)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool FindFolderIdentity(const std::string &path, FolderIdentity *identity) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return false;
  }
  *identity = IdentityOf(info);
  return true;
}

bool WalkTree(const std::string &root, const TreeVisitor &visitor) {
  Descriptor folder;
  folder.Reset(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    visitor.failed(root, kCannotRead + std::string(std::strerror(errno)));
    return true;
  }
  return WalkFolder(folder.get(), root, "", visitor);
}

}  // namespace zelvo_tool
