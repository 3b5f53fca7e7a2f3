// SPDX-License-Identifier: MIT
// Descriptor numbers as /proc names them, for the walk of a destination
// that meets one of this process's descriptor folders.
#ifndef ZELVO_RESIZE_LINUX_NAMED_DESCRIPTORS_LINUX_H
#define ZELVO_RESIZE_LINUX_NAMED_DESCRIPTORS_LINUX_H

#include <string>

namespace zelvo {

// The descriptor an entry of /proc/PID/fd names ("3"); -1 for a name that
// is none (a sign, a leading zero, anything past INT_MAX).
int DescriptorNumber(const std::string &name);

// Whether fd is an open descriptor of this process.
bool DescriptorOpen(int fd);

}  // namespace zelvo

#endif
