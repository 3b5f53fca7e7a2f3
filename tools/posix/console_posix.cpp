// SPDX-License-Identifier: MIT
// The terminal and signals on POSIX systems: whether standard error is a
// terminal, and SIGINT, SIGTERM, SIGHUP and SIGPIPE.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <initializer_list>

#include "console.h"

namespace zelvo_tool {

namespace {

std::atomic<bool> interrupted{false};

// Set once at the start: whether the line of a second interrupt must first
// end a progress line that may be shown.
bool interruptAfterNewline = false;

// The first interrupt lets the files in flight finish; a second one ends
// the process at once, which leaves only their nameless files, and those
// vanish with it.
void OnSignal(int) {
  if (interrupted.exchange(true)) {
    static const char kLine[] = "\nzelvo-resize: interrupted again; stopped at once\n";
    const size_t skip = interruptAfterNewline ? 0 : 1;
    const ssize_t ignored = write(STDERR_FILENO, kLine + skip, sizeof kLine - 1 - skip);
    (void)ignored;
    _exit(130);
  }
}

sigset_t InterruptSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

}  // namespace

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

void WriteStandardError(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void CatchInterrupts() {
  interruptAfterNewline = StandardErrorIsTerminal();
  // A closed terminal is a request to stop like any other: without this,
  // SIGHUP would end the process with its named temporary files left.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous;
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;  // started in the background with interrupts ignored
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read of the names returns
    sigaction(signal, &action, nullptr);
  }
  // Standard error into "head -1" must not end the run: the lines are
  // then lost, the files are still resized.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void BlockInterrupts() {
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void UnblockInterrupts() {
  const sigset_t signals = InterruptSignals();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}
bool Interrupted() {
  return interrupted.load(std::memory_order_relaxed);
}

}  // namespace zelvo_tool
