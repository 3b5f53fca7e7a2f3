// SPDX-License-Identifier: MIT
// The progress line's measures on POSIX systems: the terminal's width from
// TIOCGWINSZ, the bytes read from /proc/self/io.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "progress_measures.h"

namespace zelvo_tool {

unsigned StandardErrorColumns() {
  struct winsize size {};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

bool BytesReadSoFar(uint64_t *bytes) {
  FILE *io = std::fopen("/proc/self/io", "re");
  if (io == nullptr) {
    return false;
  }
  char line[128];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, io) != nullptr) {
    unsigned long long value = 0;
    if (std::sscanf(line, "rchar: %llu", &value) == 1) {
      *bytes = value;
      found = true;
    }
  }
  std::fclose(io);
  return found;
}

}  // namespace zelvo_tool
