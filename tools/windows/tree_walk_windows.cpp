// SPDX-License-Identifier: MIT
// The walk of -r on Windows, by FindFirstFileExW: junctions and links to
// folders are not entered.
#include <windows.h>

#include <vector>

#include "../resize/file/unicode.h"
#include "console.h"
#include "file_names.h"
#include "tree_walk.h"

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

}  // namespace zelvo_tool
