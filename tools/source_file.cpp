// SPDX-License-Identifier: MIT
// What a source's ownership is on every system: the handle moves with the
// object and is closed once, by the system's Close.
#include "source_file.h"

#include <utility>

namespace zelvo_tool {

SourceFile::~SourceFile() {
  Close();
}

SourceFile::SourceFile(SourceFile &&other) noexcept
    : handle_(other.handle_),
      libraryName_(std::move(other.libraryName_)),
      sharesDeletion_(other.sharesDeletion_) {
  other.handle_ = -1;
}

SourceFile &SourceFile::operator=(SourceFile &&other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    libraryName_ = std::move(other.libraryName_);
    sharesDeletion_ = other.sharesDeletion_;
    other.handle_ = -1;
  }
  return *this;
}

}  // namespace zelvo_tool
