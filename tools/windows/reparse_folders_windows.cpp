// SPDX-License-Identifier: MIT
#include "windows/reparse_folders_windows.h"

#include <windows.h>

namespace zelvo_tool {

// Tests only the tag's name-surrogate bit, so no folder is opened.
bool WalksReparseFolder(uint32_t tag) {
  return !IsReparseTagNameSurrogate(tag);
}

}  // namespace zelvo_tool
