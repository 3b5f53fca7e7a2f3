// SPDX-License-Identifier: MIT
#include "tree_walk.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "console.h"
#include "file_names.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "../resize/file/unicode.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/descriptor_posix.h"
#endif

namespace zelvo_tool {

namespace {

const char kCannotRead[] = "cannot read the folder: ";

}  // namespace

bool SameFolder(const FolderIdentity &a, const FolderIdentity &b) {
  return a.device == b.device && a.index == b.index;
}

bool TreeOutputName(const std::string &root, std::string *name) {
  std::string trimmed = root;
  while (!trimmed.empty() && IsPathSeparator(trimmed.back())) {
    trimmed.pop_back();
  }
  *name = FileNamePart(trimmed);
  if (*name == ".") {
    name->clear();
    return true;
  }
  return !name->empty() && *name != "..";
}

std::string JoinBelow(const std::string &below, const std::string &name) {
  if (below.empty() || name.empty()) {
    return below + name;
  }
  return JoinPath(below, name);
}

bool HasBmpExtension(const std::string &name) {
  if (name.size() < 4) {
    return false;
  }
  const char *tail = name.c_str() + name.size() - 4;
  const char lower[] = ".bmp";
  for (int i = 0; i < 4; ++i) {
    const char c =
        tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
    if (c != lower[i]) {
      return false;
    }
  }
  return true;
}

#if defined(_WIN32)
namespace {

struct FindHandle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~FindHandle() {
    if (handle != INVALID_HANDLE_VALUE) {
      FindClose(handle);
    }
  }
};

std::string ErrorText(DWORD error) {
  return "system error " + std::to_string(error);
}

bool WalkFolder(const std::string &path, const std::string &below, const TreeVisitor &visitor);

// One entry of a folder being read: a file goes to the visitor at once, a
// subfolder (not a junction or a link: those are reparse points) waits.
bool TakeEntry(const WIN32_FIND_DATAW &data, const std::string &path, const std::string &below,
               const TreeVisitor &visitor, std::vector<std::string> *subfolders) {
  std::string name;
  if (!zelvo::AppendUtf16AsUtf8(data.cFileName, &name)) {
    visitor.failed(path, "a name in the folder is not valid UTF-16");
    return true;
  }
  if (name == "." || name == "..") {
    return true;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      subfolders->push_back(name);
    }
    return true;
  }
  return !HasBmpExtension(name) || visitor.file(JoinPath(path, name), below, name);
}

bool WalkFolder(const std::string &path, const std::string &below, const TreeVisitor &visitor) {
  std::vector<std::string> subfolders;
  {
    PathString pattern;
    WIN32_FIND_DATAW data;
    FindHandle find;
    if (ToPathString(JoinPath(path, "*"), &pattern)) {
      find.handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    }
    if (find.handle == INVALID_HANDLE_VALUE) {
      visitor.failed(path, kCannotRead + ErrorText(GetLastError()));
      return true;
    }
    do {
      if (!TakeEntry(data, path, below, visitor, &subfolders)) {
        return false;
      }
    } while (FindNextFileW(find.handle, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) {
      visitor.failed(path, kCannotRead + ErrorText(GetLastError()));
    }
  }
  for (const std::string &name : subfolders) {
    if (Interrupted()) {
      return false;
    }
    const std::string subfolder = JoinPath(path, name);
    FolderIdentity identity{};
    if (FindFolderIdentity(subfolder, &identity) && visitor.skip(identity)) {
      continue;
    }
    if (!WalkFolder(subfolder, JoinBelow(below, name), visitor)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool FindFolderIdentity(const std::string &path, FolderIdentity *identity) {
  PathString wide;
  if (!ToPathString(path, &wide)) {
    return false;
  }
  // Backup semantics: the only way to open a folder at all.
  const HANDLE folder =
      CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  const bool found = GetFileInformationByHandle(folder, &information) != 0 &&
                     (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(folder);
  if (found) {
    identity->device = information.dwVolumeSerialNumber;
    identity->index =
        (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  }
  return found;
}

bool WalkTree(const std::string &root, const TreeVisitor &visitor) {
  FolderIdentity identity{};
  if (!FindFolderIdentity(root, &identity)) {
    visitor.failed(root, kCannotRead + ErrorText(GetLastError()));
    return true;
  }
  return WalkFolder(root, "", visitor);
}
#else
namespace {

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
#endif

}  // namespace zelvo_tool
