// SPDX-License-Identifier: MIT
#include "file_names.h"

namespace zelvo_tool {

std::string FileNamePart(const std::string &path) {
  size_t start = path.size();
  while (start > 0 && !EndsFolderPart(path[start - 1])) {
    --start;
  }
  return path.substr(start);
}

std::string JoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty() || IsPathSeparator(folder.back())) {
    return folder + name;
  }
  return folder + kPathSeparator + name;
}

}  // namespace zelvo_tool
