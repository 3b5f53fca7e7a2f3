// SPDX-License-Identifier: MIT
// The read of names that an interrupt ends, as a unit, in a process of its
// own (the interrupt stays seen for the rest of it): a read another thread
// makes meanwhile, as the count of names ahead makes of the lists, must not
// take the waiting read out of the interrupt's reach.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "console.h"
#include "windows/interruptible_read_windows.h"

namespace {

// Runs the process's console control handlers for event as the system
// does: on a thread started at kernel32's CtrlRoutine.
bool RaiseControlEvent(DWORD event) {
  const FARPROC routine = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
  LPTHREAD_START_ROUTINE start = nullptr;
  static_assert(sizeof start == sizeof routine, "function pointers differ");
  std::memcpy(&start, &routine, sizeof start);
  if (start == nullptr) {
    return false;
  }
  void *parameter = reinterpret_cast<void *>(static_cast<uintptr_t>(event));
  const HANDLE thread = CreateThread(nullptr, 0, start, parameter, 0, nullptr);
  if (thread == nullptr) {
    return false;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

TEST(ReadsOfNames, AnotherThreadsReadLeavesTheWaitingOneToTheInterrupt) {
  HANDLE namesRead = nullptr, namesWrite = nullptr, otherRead = nullptr, otherWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&namesRead, &namesWrite, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&otherRead, &otherWrite, nullptr, 0));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(otherWrite, "x", 1, &written, nullptr));
  const HANDLE readerDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(readerDone, nullptr);
  std::atomic<bool> started{false};
  bool read = true;
  DWORD error = 0;
  std::thread reader([&] {
    zelvo_tool::CatchInterrupts();  // this thread's reads are the names'
    started = true;
    char buffer[16];
    DWORD got = 0;
    read = zelvo_tool::ReadNamesBlock(namesRead, buffer, sizeof buffer, &got);
    error = GetLastError();
    SetEvent(readerDone);
  });
  while (!started) {
    Sleep(1);
  }
  // Gives the reader time to be waiting in its read; one that is not yet
  // only lets this test pass where it should not, never the reverse.
  Sleep(200);
  std::thread other([&] {
    char byte = 0;
    DWORD got = 0;
    zelvo_tool::ReadNamesBlock(otherRead, &byte, 1, &got);
  });
  other.join();
  ASSERT_TRUE(RaiseControlEvent(CTRL_C_EVENT));
  // The writer of names stays open: only the interrupt ends the read. A
  // read it missed is ended by closing the writer, to fail and not hang.
  const bool ended = WaitForSingleObject(readerDone, 60000) == WAIT_OBJECT_0;
  if (!ended) {
    CloseHandle(namesWrite);
    namesWrite = nullptr;
  }
  reader.join();
  EXPECT_TRUE(zelvo_tool::Interrupted());
  EXPECT_TRUE(ended) << "the interrupt did not end the read of names";
  EXPECT_FALSE(read);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  for (const HANDLE handle : {namesRead, namesWrite, otherRead, otherWrite, readerDone}) {
    if (handle != nullptr) {
      CloseHandle(handle);
    }
  }
}

}  // namespace
