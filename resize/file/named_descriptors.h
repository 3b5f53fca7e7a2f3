// SPDX-License-Identifier: MIT
// Paths that name a descriptor of the calling process rather than a file
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N): judged against the descriptors
// open when a call starts, before the call opens one of its own, so that a
// descriptor the call opens can never be reached through such a name. One
// implementation per system.
#ifndef ZELVO_RESIZE_FILE_NAMED_DESCRIPTORS_H
#define ZELVO_RESIZE_FILE_NAMED_DESCRIPTORS_H

#include "file/native_path.h"
#include "file/system_error.h"

namespace zelvo {

// 0 when path names no descriptor, or one that is open now; the system's
// code for a closed descriptor (EBADF) when it names one that is not.
// Only the names as written are judged here; a link leading to such a name
// is judged where the destination is resolved. Windows has no such names:
// 0 always.
SystemError ClosedDescriptorNamed(const NativePath &path) noexcept;

}  // namespace zelvo

#endif
