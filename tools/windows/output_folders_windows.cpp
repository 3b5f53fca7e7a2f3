// SPDX-License-Identifier: MIT
// The output folders of -r on Windows, made by their paths.
#include <windows.h>

#include "file_names.h"
#include "output_folders.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {

namespace {

// Makes path a folder unless it is one; false with why.
bool MakeFolder(const std::string &path, bool *made, std::string *why) {
  *made = false;
  std::wstring systemPath;
  if (!ToSystemPath(path, &systemPath, why)) {
    *why = path + ": " + *why;
    return false;
  }
  if (CreateDirectoryW(systemPath.c_str(), nullptr)) {
    *made = true;
    return true;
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
  return true;
}

}  // namespace

OutputFolder::~OutputFolder() {}

// Windows has no protected-links rule: a folder on the way is made or
// taken by its path, as the system resolves it. The levels the last call
// made are not made again.
std::shared_ptr<const OutputFolder> OutputFolders::MakeChain(size_t common, size_t,
                                                             std::string *why) {
  if (common == 0 && !treeName_.empty()) {
    bool made = false;
    if (!MakeFolder(OutputPath(0), &made, why)) {
      return nullptr;
    }
    FolderIdentity identity{};
    if (FindFolderIdentity(OutputPath(0), &identity)) {
      Record(0, identity, made);
    }
  }
  for (size_t level = common > 0 ? common : 1; level < chain_.size(); ++level) {
    const std::string path = OutputPath(level);
    bool made = false;
    if (!MakeFolder(path, &made, why)) {
      return nullptr;
    }
    FolderIdentity identity{};
    if (FindFolderIdentity(path, &identity)) {
      Record(level, identity, made);
    }
  }
  const std::string path = OutputPath(chain_.size() - 1);
  FolderIdentity identity{};
  if (!FindFolderIdentity(path, &identity)) {
    *why = path + " is not a folder";
    return nullptr;
  }
  return std::make_shared<const OutputFolder>(-1, path, identity);
}

}  // namespace zelvo_tool
