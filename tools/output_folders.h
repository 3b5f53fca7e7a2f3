// SPDX-License-Identifier: MIT
// The folders -r writes into under FOLDER, made as the files need them.
// On POSIX each is made (mode 0777 less the umask) and entered through the
// descriptor of the one above it, never by its path, and a link on the way
// that another user planted in a sticky world-writable folder is not
// followed: the kernel's protected-links rule, kept even where the system
// has it switched off.
#ifndef ZELVO_TOOLS_OUTPUT_FOLDERS_H
#define ZELVO_TOOLS_OUTPUT_FOLDERS_H

#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tree_walk.h"

namespace zelvo_tool {

// Shared by the workers; every call is safe from any thread.
class OutputFolders {
 public:
  explicit OutputFolders(const std::string &top) : top_(top) {}

  // Makes sure top/below is a folder, making what is missing; false with
  // why ("<folder> is ..."). A folder once found ready is not looked at
  // again: the library applies the same rule to the path it is given.
  bool Prepare(const std::string &below, std::string *why);

  // Whether this run made the folder: the walk keeps out of them, so a
  // tree walked into itself does not feed on its own outputs.
  bool Made(const FolderIdentity &identity);

 private:
  // The components of a path below FOLDER, in order.
  static std::vector<std::string> Components(const std::string &below);
  void RememberMade(const FolderIdentity &identity);
  // One implementation per system.
  bool MakePath(const std::string &below, std::string *why);

  const std::string top_;
  std::mutex mutex_;
  std::unordered_set<std::string> ready_;
  std::set<std::pair<uint64_t, uint64_t>> made_;
};

}  // namespace zelvo_tool

#endif
