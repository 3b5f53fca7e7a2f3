// Where a destination path finally leads: symbolic links at its last
// component followed as the kernel's protected-symlinks rule allows, and
// /proc links that name no path opened through the kernel.
#ifndef ZELVO_RESIZE_LINUX_DESTINATION_RESOLVE_LINUX_H
#define ZELVO_RESIZE_LINUX_DESTINATION_RESOLVE_LINUX_H

#include <sys/stat.h>

#include <string>

#include "linux/unique_fd.h"

namespace zelvo {

struct ResolvedDestination {
  // Set when the path ends at a kernel object with no name to replace (a
  // pipe behind /dev/stdout, a deleted file behind /dev/fd/N): opened for
  // writing, to be written in place.
  UniqueFd opened;
  // Otherwise the file is name in folder (an O_PATH descriptor), not a
  // symbolic link; exists says whether info holds its lstat.
  UniqueFd folder;
  std::string name;
  bool exists = false;
  struct stat info {};
};

// False for any error on the way (a missing folder, a failed lstat or
// readlink, a loop) and for a link the protected-symlinks rule would not
// follow: one in a sticky, world-writable folder owned neither by the
// caller's effective uid nor by the folder's owner.
bool ResolveDestination(const std::string &path, ResolvedDestination *resolved);

}  // namespace zelvo

#endif
