// SPDX-License-Identifier: MIT
// The folders -r writes into under FOLDER, made as the files need them.
// On POSIX each is made (mode 0777 less the umask) and entered through the
// descriptor of the one above it, never by its path, under the library's
// own rule for the folders on a destination's way: a link that another
// user planted in a sticky world-writable folder, in any component or step
// of a chain, is not followed, whatever the system's setting, and nothing
// is made through it.
#ifndef ZELVO_TOOLS_OUTPUT_FOLDERS_H
#define ZELVO_TOOLS_OUTPUT_FOLDERS_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tree_walk.h"

namespace zelvo_tool {

// An output folder, held open while files wait to go in it.
class OutputFolder {
 public:
  OutputFolder(intptr_t handle, std::string libraryPath, const FolderIdentity &identity)
      : handle_(handle), libraryPath_(std::move(libraryPath)), identity_(identity) {}
  ~OutputFolder();
  OutputFolder(const OutputFolder &) = delete;
  OutputFolder &operator=(const OutputFolder &) = delete;

  // What the library is given for the folder, a file's name to follow:
  // on Linux /proc/self/fd/N, which reaches it at any depth.
  const std::string &LibraryPath() const { return libraryPath_; }
  intptr_t handle() const { return handle_; }
  const FolderIdentity &identity() const { return identity_; }

 private:
  intptr_t handle_;
  std::string libraryPath_;
  FolderIdentity identity_;
};

// Made for one run, used by the thread that walks the trees.
class OutputFolders {
 public:
  explicit OutputFolders(const std::string &top) : top_(top) {}

  // The folder for the files of folder: FOLDER/treeName/<folder's path
  // below the walked one>, making what is missing; null with why ("<folder>
  // is ...") when it cannot be. The folders of the last call are reused
  // while the walk stays below them, so a deep tree costs one step a level.
  std::shared_ptr<const OutputFolder> Prepare(const std::string &treeName,
                                              const std::shared_ptr<const WalkedFolder> &folder,
                                              std::string *why);

  // Whether this run made the folder: the walk keeps out of them, so a
  // tree walked into itself does not feed on its own outputs.
  bool Made(const FolderIdentity &identity);

 private:
  // FOLDER/treeName/<the path below the walked folder down to chain[level]>.
  std::string OutputPath(size_t level) const;
  void RememberMade(const FolderIdentity &identity);
  // One implementation per system: from last_, the output folder of the
  // previous chain's level previous - 1, to that of chain_'s last level,
  // through level common - 1, which the two chains share.
  std::shared_ptr<const OutputFolder> MakeChain(size_t common, size_t previous, std::string *why);
  // Records the identity of the output folder of chain_[level], and
  // whether this run made it.
  void Record(size_t level, const FolderIdentity &identity, bool made);

  const std::string top_;
  std::mutex mutex_;
  std::set<std::pair<uint64_t, uint64_t>> made_;
  // The last call's folder and those above it, level 0 the walked one;
  // their output folders' identities; the output folder of the last.
  std::string treeName_;
  std::vector<std::shared_ptr<const WalkedFolder>> chain_;
  std::vector<FolderIdentity> identities_;
  std::shared_ptr<const OutputFolder> last_;
  // The last folder that could not be made, and why.
  std::shared_ptr<const WalkedFolder> failed_;
  std::string failedWhy_;
};

}  // namespace zelvo_tool

#endif
