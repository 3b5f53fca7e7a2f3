// What a replacement file carries over from the file it replaces.
#ifndef ZELVO_RESIZE_LINUX_KEPT_ATTRIBUTES_LINUX_H
#define ZELVO_RESIZE_LINUX_KEPT_ATTRIBUTES_LINUX_H

#include <sys/stat.h>

namespace zelvo {

// Gives the new file (open for writing, still private to the caller) the
// old file's owner and group where the caller may set them, its user.*
// extended attributes and POSIX access ACL, then its permission bits. The
// old file is read through an open descriptor. False when something that
// could be kept was not; a file system without extended attributes keeps
// only the rest.
bool KeepAttributes(int oldFile, const struct stat &old, int newFile);

}  // namespace zelvo

#endif
