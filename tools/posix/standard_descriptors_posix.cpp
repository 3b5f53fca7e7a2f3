// SPDX-License-Identifier: MIT
#include "posix/standard_descriptors_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zelvo_tool {

namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

bool OpenClosedStandardDescriptors() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    closedAtStart[fd] = true;
    // The lowest free number: fd itself, as the lower ones are open.
    const int opened = open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened != fd) {
      if (opened >= 0) {
        close(opened);
      }
      return false;
    }
  }
  return true;
}

bool StandardDescriptorWasClosed(int fd) {
  return fd >= 0 && fd < 3 && closedAtStart[fd];
}

}  // namespace zelvo_tool
