// SPDX-License-Identifier: MIT
// Where a destination path finally leads: every component walked as the
// kernel would, symbolic links followed as its protected-symlinks rule
// allows, an existing FIFO or regular file checked against its
// protected-FIFO and protected-regular rules, and /proc links that name no
// path opened through the kernel.
#ifndef ZELVO_RESIZE_LINUX_DESTINATION_RESOLVE_LINUX_H
#define ZELVO_RESIZE_LINUX_DESTINATION_RESOLVE_LINUX_H

#include <sys/stat.h>

#include <string>
#include <vector>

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

// False, with errno set and nothing created or opened for writing, for any
// error on the way (a missing folder, a component that is no folder, a
// failed lstat or readlink, more than 40 links, a path ending in a folder)
// and for what the kernel's protected rules refuse in a sticky,
// world-writable folder, whatever the system's setting: a link there (in
// any component, at any step of a chain) owned neither by the caller's
// effective uid nor by the folder's owner, and an existing FIFO or regular
// file there at the destination owned by neither. Such a folder's own
// trusted links and files are followed and written as anywhere else.
// An entry of this process's own descriptor folder (/proc/self/fd/N, which
// /dev/stdout and /dev/fd/N lead to) is reached only when it names a
// descriptor open before the call began: EBADF for one closed now, for one
// of held (the descriptors the call opened itself) and for the walk's own.
bool ResolveDestination(const std::string &path, const std::vector<int> &held,
                        ResolvedDestination *resolved);

// Enters the folder path leads to from folder (a descriptor, or AT_FDCWD;
// an absolute path starts at the root), as ResolveDestination enters each
// folder on its way: every link, and each step of its chain, followed only
// as the rules above allow. *entered is an O_PATH descriptor. False with
// errno set: ENOENT when a component or a link's target is absent, EACCES
// when the rules refused a link, with *refusedLink its number counted from
// 1 in the order the links were met (else 0). Programs that make
// folders where the library writes (the tool's output folders) take the
// rule from here.
bool EnterFolderUnderRules(int folder, const std::string &path, UniqueFd *entered,
                           int *refusedLink);

}  // namespace zelvo

#endif
