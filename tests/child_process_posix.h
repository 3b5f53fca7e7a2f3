// SPDX-License-Identifier: MIT
// Running a test's body in a child process, so limits, identities and
// signal settings it takes on do not leak into the test runner.
#ifndef ZELVO_TESTS_CHILD_PROCESS_POSIX_H
#define ZELVO_TESTS_CHILD_PROCESS_POSIX_H

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>

namespace zelvo_test {

// The child's exit code, or 128 + the signal that ended it.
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

// Becomes uid and gid with no supplementary groups, for good; root only.
inline bool BecomeUser(uid_t uid, gid_t gid) {
  return setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

}  // namespace zelvo_test

#endif
