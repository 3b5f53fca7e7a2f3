// Running part of a test in a child process, so limits, identities and
// signals it meets stay out of the test runner.
#ifndef ZELVO_TESTS_POSIX_CHILD_H
#define ZELVO_TESTS_POSIX_CHILD_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>

namespace zelvo_test {

// Exit code of body run in a child; 128 + the signal when one ended it.
inline int InChild(const std::function<int()> &body) {
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Bytes of address space the process holds now. A limit set relative to it
// works whatever the runtime has already reserved, a sanitizer's shadow
// memory included.
inline uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace zelvo_test

#endif
