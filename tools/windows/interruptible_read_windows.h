// SPDX-License-Identifier: MIT
// A read of names that an interrupt ends at once. Windows has no EINTR: the
// console handler, which the system runs on a thread of its own, cancels
// the read that the reading thread is blocked in (CancelSynchronousIo), and
// only that read, never another call of that thread.
#ifndef ZELVO_TOOLS_WINDOWS_INTERRUPTIBLE_READ_WINDOWS_H
#define ZELVO_TOOLS_WINDOWS_INTERRUPTIBLE_READ_WINDOWS_H

#include <windows.h>

namespace zelvo_tool {

// Makes the calling thread the one whose reads of names an interrupt ends.
void TakeReadsOfNames();

// ReadFile on file by the thread TakeReadsOfNames named; false with
// ERROR_OPERATION_ABORTED when an interrupt came before or during it.
bool ReadNamesBlock(HANDLE file, void *buffer, DWORD size, DWORD *got);

// From the console handler, after the interrupt flag is set: ends the
// read under way, or the one about to start, waiting at most bound
// milliseconds for the reading thread to leave it.
void EndReadOfNames(DWORD bound);

}  // namespace zelvo_tool

#endif
