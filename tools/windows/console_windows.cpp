// SPDX-License-Identifier: MIT
// The console on Windows: whether standard error is one, and Ctrl-C,
// Ctrl-Break, closing it, logging off and shutting down through a console
// control handler.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "console.h"
#include "windows/interruptible_read_windows.h"

namespace zelvo_tool {

namespace {

std::atomic<bool> interrupted{false};

// After a close, logoff or shutdown event the system ends the process in
// 5 s unless it has ended by then (SPI_GETHUNGAPPTIMEOUT and
// SPI_GETWAITTOKILLTIMEOUT, 5000 ms by default): the files in flight get
// most of that, and the rest is left for the last line.
constexpr DWORD kClosingGraceMilliseconds = 4000;

// Ends the process now, after an ASCII line written straight to the handle:
// the C library's stream may be locked by a thread this one interrupted.
// The temporary files of the files in flight are marked for deletion while
// they are written, so the system removes them with the process, and
// their destinations are as they were.
void StopAtOnce(const char *line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written,
            nullptr);
  TerminateProcess(GetCurrentProcess(), 130);
}

// The system runs this on a thread of its own. As on POSIX, the first
// Ctrl-C lets the files in flight finish and a second one ends the process
// at once. Closing the console, logging off and shutting down end the
// process when this returns, so this thread waits instead: the run takes
// no new file, its main thread lets the files in flight finish, prints the
// summary and ends the process with 130, which ends this thread too. Only
// a run that cannot end in time is stopped here.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (interrupted.exchange(true)) {
        StopAtOnce("\nzelvo-resize: interrupted again; stopped at once\n");
      }
      EndReadOfNames(kClosingGraceMilliseconds);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      interrupted.store(true);
      const ULONGLONG start = GetTickCount64();
      EndReadOfNames(kClosingGraceMilliseconds);
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent < kClosingGraceMilliseconds) {
        Sleep(static_cast<DWORD>(kClosingGraceMilliseconds - spent));
      }
      StopAtOnce("\nzelvo-resize: interrupted; stopped before the files in flight were done\n");
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void CatchInterrupts() {
  TakeReadsOfNames();  // the thread that reads the names calls this
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void BlockInterrupts() {}
void UnblockInterrupts() {}

bool Interrupted() {
  return interrupted.load(std::memory_order_relaxed);
}

}  // namespace zelvo_tool
