// SPDX-License-Identifier: MIT
// Sources on Windows: checked by name and handed to the library by name.
#include "batch_guards.h"
#include "file_names.h"
#include "source_file.h"

namespace zelvo_tool {

void SourceFile::Close() {
  handle_ = -1;
  libraryName_.clear();
}

void SourceFile::Adopt(intptr_t handle) {
  handle_ = handle;
}

bool OpenFilesCanBeHandedOver(std::string *) {
  return true;  // by name
}

SourceKind SourceFile::OpenNamed(const std::string &path) {
  Close();
  switch (KindOfPath(path)) {
    case PathKind::kFolder:
      return SourceKind::kFolder;
    case PathKind::kOther:
      return SourceKind::kOther;
    default:
      libraryName_ = path;  // the library reports a name it cannot open
      return SourceKind::kFile;
  }
}

}  // namespace zelvo_tool
