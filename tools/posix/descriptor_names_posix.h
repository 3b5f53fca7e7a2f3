// SPDX-License-Identifier: MIT
// Which of this process's own descriptors a file name reaches through the
// kernel's names for them (/dev/stdin, /dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, /proc/<this
// process>/fd/N) or a link that leads to one: the tool treats standard
// output so named as it treats "-".
#ifndef ZELVO_TOOLS_POSIX_DESCRIPTOR_NAMES_POSIX_H
#define ZELVO_TOOLS_POSIX_DESCRIPTOR_NAMES_POSIX_H

#include <string>

namespace zelvo_tool {

// The descriptor's number, or -1 when path names none of them. Links are
// read as text up to the descriptor's own entry, which is never followed,
// so the answer holds whether or not /proc is mounted and whatever the
// descriptor leads to; links are followed only as the library's walk of a
// destination follows them (none that another user planted in a sticky,
// world-writable folder), so a name the library would refuse gives -1.
int DescriptorNamed(const std::string &path);

}  // namespace zelvo_tool

#endif
