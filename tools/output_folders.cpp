// SPDX-License-Identifier: MIT
#include "output_folders.h"

#include "file_names.h"

namespace zelvo_tool {

std::shared_ptr<const OutputFolder> OutputFolders::Prepare(
    const std::string &treeName, const std::shared_ptr<const WalkedFolder> &folder,
    std::string *why) {
  // Later files of a folder that failed get the stored reason without another try at making it.
  if (folder == failed_ && treeName == treeName_) {
    *why = failedWhy_;
    return nullptr;
  }
  std::vector<std::shared_ptr<const WalkedFolder>> chain(folder->depth + 1);
  for (std::shared_ptr<const WalkedFolder> at = folder; at != nullptr; at = at->above) {
    chain[at->depth] = at;
  }
  size_t common = 0;
  if (last_ != nullptr && treeName == treeName_) {
    // Levels match by pointer, from the walked folder down: after root/a/b, a call for root/a/c
    // shares levels 0 and 1, so common is 2.
    while (common < chain.size() && common < chain_.size() && chain[common] == chain_[common]) {
      ++common;
    }
    // Both lengths must match: going back up from root/a/b to root/a matches the whole new chain,
    // yet last_ is still the folder for b.
    if (common == chain.size() && common == chain_.size()) {
      return last_;
    }
  }
  treeName_ = treeName;
  const size_t previous = chain_.size();
  chain_.swap(chain);
  identities_.resize(chain_.size());
  std::shared_ptr<const OutputFolder> made = MakeChain(common, previous, why);
  if (made == nullptr) {
    failed_ = folder;
    failedWhy_ = *why;
    // With last_ gone, the next attempt finds common 0 and starts again from top_.
    chain_.clear();
    last_.reset();
    return nullptr;
  }
  last_ = made;
  return made;
}

std::string OutputFolders::OutputPath(size_t level) const {
  return JoinBelow(JoinBelow(top_, treeName_), PathBelow(*chain_[level]));
}

void OutputFolders::Record(size_t level, const FolderIdentity &identity, bool made) {
  identities_[level] = identity;
  if (made) {
    RememberMade(identity);
  }
}

bool OutputFolders::Made(const FolderIdentity &identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Keyed by device and index, so a folder is recognized whatever path led to it.
  return made_.count({identity.device, identity.index}) != 0;
}

void OutputFolders::RememberMade(const FolderIdentity &identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  made_.insert({identity.device, identity.index});
}

}  // namespace zelvo_tool
