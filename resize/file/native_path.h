// SPDX-License-Identifier: MIT
// Caller paths (NUL-terminated UTF-16) turned into what the file system
// takes: bytes on POSIX systems (UTF-8, with a lone U+DC80..U+DCFF standing
// for a byte that is not UTF-8; see file/unicode.h), the same UTF-16 units
// on Windows.
#ifndef ZELVO_RESIZE_FILE_NATIVE_PATH_H
#define ZELVO_RESIZE_FILE_NATIVE_PATH_H

#include <string>

#include "ZelvoResizer.h"
#include "file/system_error.h"

namespace zelvo {

#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// False, with *error the system's code for why, for a null path (EINVAL),
// one with an unpaired surrogate it cannot carry (EILSEQ), or no memory. On
// Windows the path is also made absolute here, once, so that no later step
// depends on the current folder; an empty path, or one the system cannot
// make absolute, is refused there too.
bool ToNativePath(const ZelvoPathChar *path, NativePath *native, SystemError *error) noexcept;

// The two paths of a call, each with the code ToNativePath gives for it:
// 0 when it can be used.
struct CallPaths {
  NativePath source;
  NativePath destination;
  SystemError sourceError;
  SystemError destinationError;
};

// Both paths converted at once, at the start of a call: on Windows both are
// made absolute against one reading of the current folder, so a change of
// folder by another thread never sends them to two places. A path that
// names a descriptor closed at that moment (/dev/stdout with standard
// output closed) gets EBADF, before the call has opened any of its own.
void ToCallPaths(const ZelvoPathChar *source, const ZelvoPathChar *destination,
                 CallPaths *paths) noexcept;

}  // namespace zelvo

#endif
