// SPDX-License-Identifier: MIT
// File names on POSIX systems: any bytes but '/', which alone separates.
#include <sys/stat.h>

#include "file_names.h"

namespace zelvo_tool {

const char kPathSeparator[] = "/";

bool IsPathSeparator(char c) {
  return c == '/';
}

bool EndsFolderPart(char c) {
  return IsPathSeparator(c);
}

// Byte for byte, so "A.png" and "a.png" do not collide.
std::string CollisionKey(const std::string &name) {
  return name;
}

// lstat does not follow a link, so one that leads nowhere still counts as taken; a failed lookup
// of whatever kind reads as absent.
bool PathExists(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Follows links; 0 stands for a failed lookup as well as an empty file.
uint64_t FileSize(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || info.st_size < 0) {
    return 0;
  }
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace zelvo_tool
