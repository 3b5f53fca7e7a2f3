// SPDX-License-Identifier: MIT
// The walk of -r on Windows, by FindFirstFileExW on the tool's system paths
// (long ones included): junctions, mount points and links to folders are
// not entered, folders that are other reparse points (OneDrive's) are.
#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "../resize/file/unicode.h"
#include "../resize/windows/reparse_tags_windows.h"
#include "console.h"
#include "file_names.h"
#include "tree_walk.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {

namespace {

const char kCannotRead[] = "cannot read the folder: ";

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

bool WalkFolder(const std::shared_ptr<const WalkedFolder> &folder, const TreeVisitor &visitor);

bool OfferFile(const std::shared_ptr<const WalkedFolder> &folder, const std::string &path,
               const std::string &name, const TreeVisitor &visitor) {
  FoundFile file;
  file.folder = folder;
  file.name = name;
  file.kind = SourceKind::kFile;
  file.error = 0;
  if (!visitor.countOnly) {
    file.kind = file.source.OpenNamed(JoinPath(path, name));
  }
  return visitor.file(std::move(file));
}

// Whether a subfolder found by the walk is entered: not a name surrogate
// (a link to a folder, a junction, a mount point), which names another
// place, as the walk follows no link; any other reparse point (OneDrive's
// cloud folders, where Pictures often lives) is a folder where it is. The
// find data's dwReserved0 holds the tag of a reparse point.
bool EntersSubfolder(const WIN32_FIND_DATAW &data) {
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
         !zelvo::IsNameSurrogateTag(data.dwReserved0);
}

// One entry of a folder being read: a file goes to the visitor at once, a
// subfolder to enter waits.
bool TakeEntry(const WIN32_FIND_DATAW &data, const std::shared_ptr<const WalkedFolder> &folder,
               const std::string &path, const TreeVisitor &visitor,
               std::vector<std::string> *subfolders) {
  std::string name;
  if (!zelvo::AppendUtf16AsUtf8(data.cFileName, &name)) {
    visitor.failed(path, "a name in the folder is not valid UTF-16");
    return true;
  }
  if (name == "." || name == "..") {
    return true;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (EntersSubfolder(data)) {
      subfolders->push_back(name);
    }
    return true;
  }
  return !HasBmpExtension(name) || OfferFile(folder, path, name, visitor);
}

bool WalkFolder(const std::shared_ptr<const WalkedFolder> &folder, const TreeVisitor &visitor) {
  const std::string path = FolderPath(*folder);
  std::vector<std::string> subfolders;
  {
    std::wstring systemFolder;
    std::string why;
    if (!ToSystemPath(path, &systemFolder, &why)) {
      visitor.failed(path, kCannotRead + why);
      return true;
    }
    WIN32_FIND_DATAW data;
    FindHandle find;
    find.handle =
        FindFirstFileExW(JoinSystemPath(systemFolder, L"*").c_str(), FindExInfoBasic, &data,
                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find.handle == INVALID_HANDLE_VALUE) {
      visitor.failed(path, kCannotRead + ErrorText(GetLastError()));
      return true;
    }
    do {
      if (!TakeEntry(data, folder, path, visitor, &subfolders)) {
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
    auto below = std::make_shared<WalkedFolder>();
    below->above = folder;
    below->name = name;
    below->depth = folder->depth + 1;
    if (!WalkFolder(below, visitor)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool FindFolderIdentity(const std::string &path, FolderIdentity *identity) {
  std::wstring systemPath;
  std::string why;
  if (!ToSystemPath(path, &systemPath, &why)) {
    return false;
  }
  // Backup semantics: the only way to open a folder at all.
  const HANDLE folder =
      CreateFileW(systemPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
  auto top = std::make_shared<WalkedFolder>();
  top->name = root;
  top->depth = 0;
  return WalkFolder(top, visitor);
}

}  // namespace zelvo_tool
