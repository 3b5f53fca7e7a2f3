// SPDX-License-Identifier: MIT
// The console on Windows: whether standard error is one, and Ctrl-C,
// Ctrl-Break and closing it through a console control handler.
#include <windows.h>

#include <atomic>

#include "console.h"

namespace zelvo_tool {

namespace {

std::atomic<bool> interrupted{false};

// As on POSIX: the first Ctrl-C lets the files in flight finish, a second
// one ends the process at once. Their temporary files are marked for
// deletion while they are written, so the system removes them with it.
BOOL WINAPI OnConsoleControl(DWORD) {
  if (interrupted.exchange(true)) {
    static const char kLine[] = "\nzelvo-resize: interrupted again; stopped at once\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 130);
  }
  return TRUE;
}

}  // namespace

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void CatchInterrupts() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void BlockInterrupts() {}
void UnblockInterrupts() {}

bool Interrupted() {
  return interrupted.load(std::memory_order_relaxed);
}

}  // namespace zelvo_tool
