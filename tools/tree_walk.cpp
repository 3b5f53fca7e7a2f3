// SPDX-License-Identifier: MIT
#include "tree_walk.h"

#include <vector>

#include "file_names.h"

namespace zelvo_tool {

// Works on the names and identities of a tree walk without touching the disk. FolderPath and
// PathBelow follow the above pointers from a folder up to the walked one and join the names in
// reverse; the other functions shape output names and pick out BMP files.
bool SameFolder(const FolderIdentity &a, const FolderIdentity &b) {
  return a.device == b.device && a.index == b.index;
}

namespace {

// The names from the walked folder (when withTop) or the one below it down
// to folder, joined.
std::string JoinedNames(const WalkedFolder &folder, bool withTop) {
  std::vector<const WalkedFolder *> chain;
  size_t length = 0;
  for (const WalkedFolder *at = &folder; at != nullptr && (withTop || at->above != nullptr);
       at = at->above.get()) {
    chain.push_back(at);
    length += at->name.size() + 1;
  }
  std::string path;
  path.reserve(length);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // A root given as "/" or "photos/" already ends in a separator, so none is added.
    if (!path.empty() && !IsPathSeparator(path.back())) {
      path += kPathSeparator;
    }
    path += (*it)->name;
  }
  return path;
}

}  // namespace

std::string FolderPath(const WalkedFolder &folder) {
  return JoinedNames(folder, true);
}

std::string PathBelow(const WalkedFolder &folder) {
  return JoinedNames(folder, false);
}

// "a/b//" gives "b". "/" is trimmed to nothing and refused, while "." succeeds with an empty name.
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

// Only A to Z are folded, whatever the locale; a file named just ".bmp" counts too.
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
