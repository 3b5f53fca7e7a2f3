// SPDX-License-Identifier: MIT
#include "batch_guards.h"

namespace zelvo_tool {

// Asks KindOfPath once; missing, regular and unknown names all give false.
bool IsSomethingOtherThanAFile(const std::string &path) {
  const PathKind kind = KindOfPath(path);
  return kind == PathKind::kFolder || kind == PathKind::kOther;
}

}  // namespace zelvo_tool
