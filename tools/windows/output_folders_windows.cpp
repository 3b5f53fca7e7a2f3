// SPDX-License-Identifier: MIT
// The output folders of -r on Windows, made by their paths.
#include <windows.h>

#include "file_names.h"
#include "output_folders.h"

namespace zelvo_tool {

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

}  // namespace zelvo_tool
