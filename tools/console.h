// SPDX-License-Identifier: MIT
// The terminal and interrupts: whether standard error is a terminal, what
// is written to it, and what Ctrl-C and its kin do to a run. One
// implementation per system, in posix/ and windows/.
#ifndef ZELVO_TOOLS_CONSOLE_H
#define ZELVO_TOOLS_CONSOLE_H

#include <string>

namespace zelvo_tool {

bool StandardErrorIsTerminal();

// Writes text (UTF-8) to standard error. A Windows console takes it as
// UTF-16 through WriteConsoleW, so every name shows as it is whatever the
// console's code page; a file, a pipe and a POSIX terminal get the bytes.
void WriteStandardError(const std::string &text);

// SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break, closing the
// console, logging off and shutting down) only set a flag from now on; a
// second Ctrl-C or signal ends the process at once with status 130, and on
// POSIX SIGPIPE is ignored. A signal the process was started ignoring
// stays ignored. On POSIX a blocking read in the thread that takes the
// signal returns early: the batch blocks the signals around starting its
// other threads, so that thread is the one reading the names. On Windows
// the system ends the process a few seconds after closing, logoff or
// shutdown: the handler holds it meanwhile, so the run can finish its
// files in flight and end with 130, and ends it with 130 itself just
// before the system would.
void CatchInterrupts();
bool Interrupted();
void BlockInterrupts();
void UnblockInterrupts();

}  // namespace zelvo_tool

#endif
