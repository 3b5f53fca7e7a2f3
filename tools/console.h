// SPDX-License-Identifier: MIT
// The terminal and interrupts: whether standard error is a terminal, and
// what Ctrl-C and its kin do to a run. One implementation per system, in
// posix/ and windows/.
#ifndef ZELVO_TOOLS_CONSOLE_H
#define ZELVO_TOOLS_CONSOLE_H

namespace zelvo_tool {

bool StandardErrorIsTerminal();

// SIGINT, SIGTERM and SIGHUP (Ctrl-C, Ctrl-Break and closing the console
// on Windows) only set a flag from now on; on POSIX a second one ends the
// process at once with status 130, and SIGPIPE is ignored. A signal the
// process was started ignoring stays ignored. On POSIX a blocking read in
// the thread that takes the signal returns early: the batch blocks the
// signals around starting its other threads, so that thread is the one
// reading the names.
void CatchInterrupts();
bool Interrupted();
void BlockInterrupts();
void UnblockInterrupts();

}  // namespace zelvo_tool

#endif
