// SPDX-License-Identifier: MIT
#include "tree_walk.h"

#include "file_names.h"

namespace zelvo_tool {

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

}  // namespace zelvo_tool
