// SPDX-License-Identifier: MIT
// Walking a source folder for -r: every BMP file below it, handed out as
// each folder is read, so a tree of any size starts at once.
#ifndef ZELVO_TOOLS_TREE_WALK_H
#define ZELVO_TOOLS_TREE_WALK_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "source_file.h"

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

// A folder the walk is in or has been in, by its name in the folder above:
// the files found in it share it, and it shares the folders above, so a
// deep tree's names are held once however many of its files wait.
struct WalkedFolder {
  std::shared_ptr<const WalkedFolder> above;  // null for the walked folder
  std::string name;                           // the walked folder: its path as given
  size_t depth;                               // 0 for the walked folder
};

// The folder's path: the walked folder's as given, then each name.
std::string FolderPath(const WalkedFolder &folder);
// The folder's path below the walked one: "" for that one itself.
std::string PathBelow(const WalkedFolder &folder);

struct FoundFile {
  std::shared_ptr<const WalkedFolder> folder;
  std::string name;
  // Opened by the walk relative to its folder, so neither depth nor a
  // folder swapped for a link since changes which file is read; kFailed
  // with the system's error in error. Not opened when the walk only counts.
  SourceKind kind;
  int error;
  SourceFile source;
};

struct TreeVisitor {
  // A file to resize. False stops the walk.
  std::function<bool(FoundFile &&file)> file;
  // A folder the walk could not read, or one that is no folder any more;
  // the walk goes on without it.
  std::function<void(const std::string &folder, const std::string &why)> failed;
  // True for a subfolder not to enter: where the outputs go.
  std::function<bool(const FolderIdentity &)> skip;
  // Files are only named, not opened: a walk that counts them.
  bool countOnly = false;
};

// Walks the folder root: files whose names end in .bmp in any case, and
// links to files with such names, go to visitor.file; links to folders
// are not followed, and a folder that became one while the walk went on is
// a failure. Each folder is read to its end before its subfolders. The
// walk holds a few descriptors and one name per folder on the way down,
// whatever the depth. False when visitor.file or an interrupt stopped it.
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
