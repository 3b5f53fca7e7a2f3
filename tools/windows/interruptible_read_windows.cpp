// SPDX-License-Identifier: MIT
#include "windows/interruptible_read_windows.h"

#include <mutex>

#include "console.h"

namespace zelvo_tool {

namespace {

// Lives as long as the process: the handler may run until it ends.
HANDLE readingThread = nullptr;
DWORD readingThreadId = 0;
std::mutex readingLock;
bool reading = false;  // readingThread is in ReadNamesBlock

// Cancels the read while the reading thread is still in it: holding the
// lock, it cannot have left for another call.
bool CancelWhileReading() {
  std::lock_guard<std::mutex> lock(readingLock);
  if (!reading) {
    return false;
  }
  CancelSynchronousIo(readingThread);
  return true;
}

}  // namespace

void TakeReadsOfNames() {
  HANDLE thread = nullptr;
  // CancelSynchronousIo needs THREAD_TERMINATE on the thread.
  if (readingThread == nullptr &&
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                      THREAD_TERMINATE, FALSE, 0)) {
    readingThread = thread;
    readingThreadId = GetCurrentThreadId();
  }
}

bool ReadNamesBlock(HANDLE file, void *buffer, DWORD size, DWORD *got) {
  // Another thread's read (the count of names ahead reads the lists too)
  // leaves the flag alone: it must not clear it while this one waits.
  const bool mine = readingThread != nullptr && GetCurrentThreadId() == readingThreadId;
  if (mine) {
    std::lock_guard<std::mutex> lock(readingLock);
    reading = true;
  }
  // An interrupt that came before the flag was up finds no read to cancel.
  const bool read = !Interrupted() && ReadFile(file, buffer, size, got, nullptr) != 0;
  const DWORD error = read            ? ERROR_SUCCESS
                      : Interrupted() ? ERROR_OPERATION_ABORTED
                                      : GetLastError();
  if (mine) {
    std::lock_guard<std::mutex> lock(readingLock);
    reading = false;
  }
  SetLastError(error);
  return read;
}

void EndReadOfNames(DWORD bound) {
  // A read about to start when the flag went up may still be entered: it is
  // cancelled again until the thread has left it.
  const ULONGLONG start = GetTickCount64();
  while (CancelWhileReading() && GetTickCount64() - start < bound) {
    Sleep(10);
  }
}

}  // namespace zelvo_tool
