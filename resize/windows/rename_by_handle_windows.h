// SPDX-License-Identifier: MIT
// Giving an open file another name through its handle, so the file renamed
// is the one written, whatever happened to its name meanwhile. Include
// windows.h before this.
#ifndef ZELVO_RESIZE_WINDOWS_RENAME_BY_HANDLE_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_RENAME_BY_HANDLE_WINDOWS_H

#include <string>

namespace zelvo {

// Renames file (opened with DELETE access) to target, replacing a file
// there: ERROR_SUCCESS, or the system's error, read before anything else
// ran. While *posix is true, POSIX semantics are asked for first: a target
// that others hold open with FILE_SHARE_DELETE is then replaced too. A
// system or file system without them (before Windows 10 1607, FAT, most
// network shares) says so once, and *posix turns false; one that refuses
// them with an access denied gets a plain rename too, this time only.
unsigned long RenameByHandle(HANDLE file, const std::wstring &target, bool *posix);

}  // namespace zelvo

#endif
