// SPDX-License-Identifier: MIT
// Walking a source folder for -r: every BMP file below it, handed out as
// each folder is read, so a tree of any size starts at once.
#ifndef ZELVO_TOOLS_TREE_WALK_H
#define ZELVO_TOOLS_TREE_WALK_H

#include <cstdint>
#include <functional>
#include <string>

namespace zelvo_tool {

// Which folder a name reaches, whatever the way to it: device and inode,
// or on Windows volume serial number and file index.
struct FolderIdentity {
  uint64_t device;
  uint64_t index;
};

bool SameFolder(const FolderIdentity &a, const FolderIdentity &b);

// The identity of the folder path names (links followed); false when it
// names none.
bool FindFolderIdentity(const std::string &path, FolderIdentity *identity);

struct TreeVisitor {
  // A file to resize: its path, the path of its folder below the walked
  // one ("" at the top) and its name. False stops the walk.
  std::function<bool(std::string &&source, const std::string &below, const std::string &name)> file;
  // A folder the walk could not read; the walk goes on without it.
  std::function<void(const std::string &folder, const std::string &why)> failed;
  // True for a subfolder not to enter: where the outputs go.
  std::function<bool(const FolderIdentity &)> skip;
};

// Walks the folder root: files whose names end in .bmp in any case, and
// links to files with such names, go to visitor.file; links to folders
// are not followed. Each folder is read to its end before its subfolders,
// so one folder stream is open at a time and one descriptor per level.
// False when visitor.file or an interrupt stopped it.
bool WalkTree(const std::string &root, const TreeVisitor &visitor);

// The name root's tree takes under FOLDER, as cp -r gives it: its last
// component, or "" for "." (its contents go into FOLDER itself). False
// for "..", and a root with no name, which name no folder of their own.
bool TreeOutputName(const std::string &root, std::string *name);

// below and name joined as a path below FOLDER; either may be "".
std::string JoinBelow(const std::string &below, const std::string &name);

bool HasBmpExtension(const std::string &name);

}  // namespace zelvo_tool

#endif
