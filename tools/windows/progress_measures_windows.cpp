// SPDX-License-Identifier: MIT
// The progress line's measures on Windows: the console window's width, the
// bytes read from the process's I/O counters.
#include <windows.h>

#include "progress_measures.h"

namespace zelvo_tool {

unsigned StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return 0;
  }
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

}  // namespace zelvo_tool
