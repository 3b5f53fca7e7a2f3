// SPDX-License-Identifier: MIT
#include "progress_measures.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace zelvo_tool {

#if defined(_WIN32)
unsigned StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return 0;
  }
  // Both window edges are inclusive, hence the one added: Left 0 and Right 119 make 120 columns.
  return static_cast<unsigned>(info.srWindow.Right - info.srWindow.Left + 1);
}

bool BytesReadSoFar(uint64_t *bytes) {
  IO_COUNTERS counters;
  if (!GetProcessIoCounters(GetCurrentProcess(), &counters)) {
    return false;
  }
  *bytes = counters.ReadTransferCount;
  return true;
}
#else
unsigned StandardErrorColumns() {
  struct winsize size {};
  // The call fails when standard error is a file or a pipe; the 0 returned then makes
  // ProgressThread::Run leave its text uncut.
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
    // The result is 1 only when the label matches and a number follows: "rchar: 4096" stores 4096
    // and ends the loop, while "wchar: 10" gives 0 and the next line is read.
    if (std::sscanf(line, "rchar: %llu", &value) == 1) {
      *bytes = value;
      found = true;
    }
  }
  std::fclose(io);
  return found;
}
#endif

}  // namespace zelvo_tool
