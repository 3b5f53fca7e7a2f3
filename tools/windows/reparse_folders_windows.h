// SPDX-License-Identifier: MIT
// Which folders that are reparse points the walk of -r enters.
#ifndef ZELVO_TOOLS_WINDOWS_REPARSE_FOLDERS_WINDOWS_H
#define ZELVO_TOOLS_WINDOWS_REPARSE_FOLDERS_WINDOWS_H

#include <cstdint>

namespace zelvo_tool {

// False for a name surrogate (IsReparseTagNameSurrogate: symbolic links,
// junctions, mount points), which names another place and is not followed,
// as the walk follows no link to a folder. True for every other tag: the
// folder is where it is and only its contents are handled by a filter, as
// OneDrive's cloud files (IO_REPARSE_TAG_CLOUD_*, 0x9000001A to 0x9000F01A)
// keep Pictures and Documents.
bool WalksReparseFolder(uint32_t tag);

}  // namespace zelvo_tool

#endif
