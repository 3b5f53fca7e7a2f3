// SPDX-License-Identifier: MIT
// Which reparse points stand for another name. No windows.h here, so the
// rule is tested on every system; the values are those of winnt.h.
#ifndef ZELVO_RESIZE_WINDOWS_REPARSE_TAGS_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_REPARSE_TAGS_WINDOWS_H

#include <cstdint>

namespace zelvo {

constexpr uint32_t kReparseTagMountPoint = 0xA0000003u;  // a junction or a mount point
constexpr uint32_t kReparseTagSymlink = 0xA000000Cu;

// Whether a reparse point with this tag redirects its name to another file
// or folder (a symbolic link, a junction, a mount point), as
// IsReparseTagNameSurrogate says: bit 29 of the tag. Other tags (cloud
// placeholders, deduplicated or tiered files) keep the file where it is,
// only stored differently.
constexpr bool IsNameSurrogateTag(uint32_t tag) {
  return (tag & 0x20000000u) != 0;
}

}  // namespace zelvo

#endif
