// SPDX-License-Identifier: MIT
// What a replacement file carries over from the file it replaces.
#ifndef ZELVO_RESIZE_LINUX_KEPT_ATTRIBUTES_LINUX_H
#define ZELVO_RESIZE_LINUX_KEPT_ATTRIBUTES_LINUX_H

#include <sys/stat.h>

namespace zelvo {

// Gives the new file (open for writing, still private to the caller) the
// old file's owner (when the caller is root) and group, its user.*
// extended attributes and POSIX access ACL, then its permission bits. The
// old file is read through an open descriptor. False when any of these
// cannot be read or applied: the file is then not to replace the old one,
// so a caller that may write a file but not read its attributes (user.*
// needs read permission), or not give its group, cannot replace it. A
// file system without extended attributes keeps only the rest. errno says
// why on failure.
bool KeepAttributes(int oldFile, const struct stat &old, int newFile);

}  // namespace zelvo

#endif
