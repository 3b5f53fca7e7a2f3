// SPDX-License-Identifier: MIT
// The walk of -r on POSIX systems, bounded whatever the depth: one frame
// per folder on the way down (its name, identity and the subfolders still
// to enter), and only the descriptors of the walked folder and of the one
// being read. A subfolder is entered through its parent's descriptor; the
// parent is found again through "..", checked by device and inode, or else
// reopened name by name from the walked folder, each step checked too. The
// files are opened here, relative to their folder's descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "console.h"
#include "file_names.h"
#include "posix/descriptor_posix.h"
#include "posix/source_file_posix.h"
#include "tree_walk.h"

namespace zelvo_tool {

namespace {

const char kCannotRead[] = "cannot read the folder: ";
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct FolderStream {
  DIR *stream = nullptr;
  ~FolderStream() {
    if (stream != nullptr) {
      closedir(stream);
    }
  }
};

struct Frame {
  std::shared_ptr<const WalkedFolder> folder;
  FolderIdentity identity;
  std::vector<std::string> subfolders;  // still to enter, the next one last
};

struct Walk {
  const TreeVisitor *visitor = nullptr;
  Descriptor top;      // the walked folder
  Descriptor current;  // the folder of the last frame
  std::vector<Frame> frames;
};

FolderIdentity IdentityOf(const struct stat &info) {
  FolderIdentity identity{};
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  return identity;
}

bool IdentityOfFd(int fd, FolderIdentity *identity) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    return false;
  }
  *identity = IdentityOf(info);
  return true;
}

std::string PathOf(const WalkedFolder &folder, const std::string &name) {
  return JoinPath(FolderPath(folder), name);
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

// A file of the folder being read, opened relative to its descriptor.
bool OfferFile(const Walk &walk, const char *name) {
  FoundFile file;
  file.folder = walk.frames.back().folder;
  file.name = name;
  file.kind = SourceKind::kFile;
  file.error = 0;
  if (!walk.visitor->countOnly) {
    file.kind = OpenSourceIn(walk.current.get(), name, &file.source);
    file.error = file.kind == SourceKind::kFailed ? errno : 0;
  }
  return walk.visitor->file(std::move(file));
}

// Reads the last frame's folder to its end, handing out its files and
// keeping its subfolders' names. False when the visitor said stop.
bool ReadFolder(Walk &walk) {
  Frame &frame = walk.frames.back();
  FolderStream reader;
  const int readerFd = fcntl(walk.current.get(), F_DUPFD_CLOEXEC, 0);
  reader.stream = readerFd >= 0 ? fdopendir(readerFd) : nullptr;
  if (reader.stream == nullptr) {
    walk.visitor->failed(FolderPath(*frame.folder),
                         kCannotRead + std::string(std::strerror(errno)));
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
        walk.visitor->failed(FolderPath(*frame.folder),
                             kCannotRead + std::string(std::strerror(errno)));
      }
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    const EntryKind kind = Classify(walk.current.get(), *entry);
    if (kind == EntryKind::kFolder) {
      frame.subfolders.push_back(entry->d_name);
    } else if (kind == EntryKind::kFile && !OfferFile(walk, entry->d_name)) {
      return false;
    }
  }
  // Entered in the order read.
  std::reverse(frame.subfolders.begin(), frame.subfolders.end());
  return true;
}

// Enters name, a subfolder of the last frame's folder, through its
// descriptor: a folder swapped for a link since it was read is one
// failure, never followed. False when the visitor said stop.
bool EnterSubfolder(Walk &walk, const std::string &name) {
  const std::shared_ptr<const WalkedFolder> &above = walk.frames.back().folder;
  Descriptor next;
  next.Reset(openat(walk.current.get(), name.c_str(), kFolderFlags));
  FolderIdentity identity{};
  if (next.get() < 0 || !IdentityOfFd(next.get(), &identity)) {
    const int error = errno;
    walk.visitor->failed(PathOf(*above, name),
                         error == ELOOP || error == ENOTDIR
                             ? std::string("not a folder")
                             : kCannotRead + std::string(std::strerror(error)));
    return true;
  }
  if (walk.visitor->skip(identity)) {
    return true;
  }
  auto folder = std::make_shared<WalkedFolder>();
  folder->above = above;
  folder->name = name;
  folder->depth = above->depth + 1;
  Frame frame;
  frame.folder = std::move(folder);
  frame.identity = identity;
  walk.frames.push_back(std::move(frame));
  walk.current.Swap(next);
  return ReadFolder(walk);
}

// Opens name in folder as a folder, and true only when it is still the
// one expected.
bool ReopenChecked(int folder, const char *name, const FolderIdentity &expected,
                   Descriptor *opened) {
  opened->Reset(openat(folder, name, kFolderFlags));
  FolderIdentity found{};
  return opened->get() >= 0 && IdentityOfFd(opened->get(), &found) && SameFolder(found, expected);
}

// After the last frame is done: its parent's descriptor again. Through
// ".." when that is still the parent, else name by name from the walked
// folder; a folder on the way that moved cuts the walk back above it,
// with one failure line.
void ReturnToParent(Walk &walk) {
  Descriptor parent;
  const bool moved = walk.frames.size() < 2 ||
                     !ReopenChecked(walk.current.get(), "..",
                                    walk.frames[walk.frames.size() - 2].identity, &parent);
  walk.frames.pop_back();
  if (!moved || walk.frames.empty()) {
    walk.current.Swap(parent);
    return;
  }
  Descriptor at;
  at.Reset(fcntl(walk.top.get(), F_DUPFD_CLOEXEC, 0));
  if (at.get() < 0) {
    Frame &last = walk.frames.back();
    walk.visitor->failed(FolderPath(*last.folder), kCannotRead + std::string(std::strerror(errno)));
    last.subfolders.clear();  // "..", which fails at once, then leads on up
  }
  for (size_t depth = 1; depth < walk.frames.size() && at.get() >= 0; ++depth) {
    const Frame &frame = walk.frames[depth];
    Descriptor next;
    if (!ReopenChecked(at.get(), frame.folder->name.c_str(), frame.identity, &next)) {
      walk.visitor->failed(FolderPath(*frame.folder),
                           "moved while it was walked; the rest of it "
                           "is not walked");
      walk.frames.resize(depth);
      break;
    }
    at.Swap(next);
  }
  walk.current.Swap(at);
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
  Walk walk;
  walk.visitor = &visitor;
  walk.top.Reset(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Frame frame;
  if (walk.top.get() < 0 || !IdentityOfFd(walk.top.get(), &frame.identity)) {
    visitor.failed(root, kCannotRead + std::string(std::strerror(errno)));
    return true;
  }
  walk.current.Reset(fcntl(walk.top.get(), F_DUPFD_CLOEXEC, 0));
  if (walk.current.get() < 0) {
    visitor.failed(root, kCannotRead + std::string(std::strerror(errno)));
    return true;
  }
  auto top = std::make_shared<WalkedFolder>();
  top->name = root;
  top->depth = 0;
  frame.folder = std::move(top);
  walk.frames.push_back(std::move(frame));
  if (!ReadFolder(walk)) {
    return false;
  }
  while (!walk.frames.empty()) {
    if (Interrupted()) {
      return false;
    }
    Frame &last = walk.frames.back();
    if (last.subfolders.empty()) {
      ReturnToParent(walk);
      continue;
    }
    const std::string name = std::move(last.subfolders.back());
    last.subfolders.pop_back();
    if (!EnterSubfolder(walk, name)) {
      return false;
    }
  }
  return true;
}

}  // namespace zelvo_tool
