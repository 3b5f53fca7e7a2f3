// SPDX-License-Identifier: MIT
// Caller paths (NUL-terminated UTF-16) turned into what the file system
// takes: UTF-8 bytes on POSIX systems, the same UTF-16 units on Windows.
#ifndef ZELVO_RESIZE_FILE_NATIVE_PATH_H
#define ZELVO_RESIZE_FILE_NATIVE_PATH_H

#include <string>

#include "ZelvoResizer.h"

namespace zelvo {

#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

enum class PathStatus { kOk, kInvalid, kNoMemory };

// kInvalid for a null path or one with an unpaired surrogate. On Windows
// the path is also made absolute here, once, so that no later step depends
// on the current folder; an empty path, or one the system cannot make
// absolute, is kInvalid there too.
PathStatus ToNativePath(const ZelvoPathChar *path, NativePath *native) noexcept;

// The two paths of a call, each with its status as ToNativePath gives it.
struct CallPaths {
  NativePath source;
  NativePath destination;
  PathStatus sourceStatus;
  PathStatus destinationStatus;
};

// Both paths converted at once, at the start of a call: on Windows both are
// made absolute against one reading of the current folder, so a change of
// folder by another thread never sends them to two places.
void ToCallPaths(const ZelvoPathChar *source, const ZelvoPathChar *destination,
                 CallPaths *paths) noexcept;

}  // namespace zelvo

#endif
