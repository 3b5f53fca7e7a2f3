// SPDX-License-Identifier: MIT
// Starting the tool with chosen descriptors as its standard streams, and
// waiting for it, for tests that watch pipes, terminals and signals.
#ifndef ZELVO_TESTS_CLI_PROCESS_POSIX_H
#define ZELVO_TESTS_CLI_PROCESS_POSIX_H

#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "cli_support.h"

namespace zelvo_test {

// Starts the tool with the given descriptors (opened close-on-exec, so the
// tool holds no other end of a test's pipe) as its standard streams.
pid_t Spawn(const Arguments &arguments, int in, int out, int err);

// The exit code, or -1 when a signal ended it.
int ExitCode(pid_t pid);

// Everything that arrives on fd until every writer has closed it (on a
// pseudo-terminal's master, until the read fails once the slave is gone).
std::string ReadAll(int fd);

// True when the tool runs under an emulator (qemu-user): it holds threads
// and descriptors of its own, so limits on them mean something else there.
bool ToolUnderEmulator();

// True when the tests, and so the tool beside them, are built with
// AddressSanitizer: its shadow memory takes address space, and it reads
// /proc itself.
bool BuiltWithAddressSanitizer();

struct Descriptor {
  int fd = -1;
  ~Descriptor() { Close(); }
  void Close() {
    if (fd >= 0) {
      close(fd);
      fd = -1;
    }
  }
};

// A new pseudo-terminal, both ends close-on-exec: the tool is given the
// slave, the test reads the master. False when one cannot be had.
bool OpenPseudoTerminal(Descriptor *master, Descriptor *slave);

// In a child about to run the tool: standard input and output on
// /dev/null, standard error into the file errors (made anew). False when
// one cannot be had.
bool StandardStreamsToNullAndFile(const char *errors);

}  // namespace zelvo_test

#endif
