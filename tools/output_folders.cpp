// SPDX-License-Identifier: MIT
#include "output_folders.h"

#include "file_names.h"

namespace zelvo_tool {

std::vector<std::string> OutputFolders::Components(const std::string &below) {
  std::vector<std::string> components;
  std::string component;
  for (const char c : below) {
    if (!IsPathSeparator(c)) {
      component += c;
    } else if (!component.empty()) {
      components.push_back(std::move(component));
      component.clear();
    }
  }
  if (!component.empty()) {
    components.push_back(std::move(component));
  }
  return components;
}

bool OutputFolders::Prepare(const std::string &below, std::string *why) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_.count(below) != 0) {
      return true;
    }
  }
  if (!MakePath(below, why)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ready_.insert(below);
  return true;
}

bool OutputFolders::Made(const FolderIdentity &identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  return made_.count({identity.device, identity.index}) != 0;
}

void OutputFolders::RememberMade(const FolderIdentity &identity) {
  std::lock_guard<std::mutex> lock(mutex_);
  made_.insert({identity.device, identity.index});
}

}  // namespace zelvo_tool
