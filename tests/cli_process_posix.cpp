// SPDX-License-Identifier: MIT
#include "cli_process_posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <vector>

// Starts the tool as a child on descriptors the caller chose, then collects what it wrote and how
// it ended. With a pipe or terminal the order is Spawn, closing the caller's own copy of the
// child's end, ReadAll, ExitCode. A copy left open would keep ReadAll from seeing the end, and
// waiting before reading could hang on a child blocked by a full buffer.
extern char **environ;

namespace zelvo_test {

bool OpenPseudoTerminal(Descriptor *master, Descriptor *slave) {
  // O_NOCTTY keeps the terminal from becoming the test runner's controlling one.
  master->fd = posix_openpt(O_RDWR | O_NOCTTY);
  if (master->fd < 0 || fcntl(master->fd, F_SETFD, FD_CLOEXEC) != 0 || grantpt(master->fd) != 0 ||
      unlockpt(master->fd) != 0) {
    return false;
  }
  slave->fd = open(ptsname(master->fd), O_RDWR | O_NOCTTY | O_CLOEXEC);
  return slave->fd >= 0;
}

bool StandardStreamsToNullAndFile(const char *errors) {
  const int err = open(errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int nothing = open("/dev/null", O_RDWR);
  if (err < 0 || nothing < 0 || dup2(nothing, 0) < 0 || dup2(nothing, 1) < 0 || dup2(err, 2) < 0) {
    return false;
  }
  close(err);
  close(nothing);
  return true;
}

pid_t Spawn(const Arguments &arguments, int in, int out, int err) {
  const std::vector<std::string> command = ToolCommandLine(arguments);
  std::vector<char *> argv;
  for (const auto &part : command) {
    // Borrowed from command, which has to outlive the spawn call.
    argv.push_back(const_cast<char *>(part.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates lose close-on-exec, so descriptors opened with O_CLOEXEC still reach the tool.
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  // The signals the tests send act as in a fresh shell's command, whatever
  // the test runner itself was started ignoring.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // The error number is the return value, not errno.
  const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(failed, 0) << "cannot start " << argv[0];
  return failed == 0 ? pid : -1;
}

int ExitCode(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool that handles SIGINT and exits with 130 gives 130; one killed by it gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reading a terminal's master fails with EIO on Linux once the slave is closed, so errors other
// than EINTR end the text too.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      text.append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return text;
    }
  }
}

bool ToolUnderEmulator() {
  // With no arguments, a second word means a launcher precedes the tool.
  return ToolCommandLine({}).size() > 1;
}

bool BuiltWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer);
#else
  return false;
#endif
}

}  // namespace zelvo_test
