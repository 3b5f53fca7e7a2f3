// SPDX-License-Identifier: MIT
// Running a test's body in a child process, so limits, identities and
// signal settings it takes on do not leak into the test runner, and the
// uid such a child takes to be another user.
#ifndef ZELVO_TESTS_CHILD_PROCESS_POSIX_H
#define ZELVO_TESTS_CHILD_PROCESS_POSIX_H

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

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

// The real, effective, saved and file-system uids of every process that
// /proc shows now.
inline std::set<uint64_t> UidsWithProcesses() {
  std::set<uint64_t> uids;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    std::ifstream status(entry->path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.compare(0, 4, "Uid:") == 0) {
        std::istringstream fields(line.substr(4));
        uint64_t uid = 0;
        while (fields >> uid) {
          uids.insert(uid);
        }
        break;
      }
    }
  }
  return uids;
}

// Whether this user namespace's map (/proc/self/uid_map or gid_map) holds
// id; a system without the file maps every id.
inline bool IdMapped(const char *map_file, uint64_t id) {
  std::ifstream map(map_file);
  if (!map) {
    return true;
  }
  uint64_t inside = 0;
  uint64_t outside = 0;
  uint64_t count = 0;
  while (map >> inside >> outside >> count) {
    if (id >= inside && id - inside < count) {
      return true;
    }
  }
  return false;
}

// A uid (and gid of the same number) for a test's "another user": no
// account names it, this user namespace maps it, and no process runs as it
// now, so a limit on that user's processes counts the test's alone. It is
// taken from 20000 to 59999, apart from the fixed owners the tests give
// files, and the first tried depends on the process id, so suites running
// side by side seldom meet on one. 0 when the machine has none to give.
inline uid_t IdleUser() {
  const uint64_t first = 20000;
  const uint64_t count = 40000;
  const std::set<uint64_t> busy = UidsWithProcesses();
  const uint64_t start = static_cast<uint64_t>(getpid()) % count;
  for (uint64_t tried = 0; tried < count; ++tried) {
    const uint64_t uid = first + (start + tried) % count;
    if (busy.count(uid) == 0 && getpwuid(static_cast<uid_t>(uid)) == nullptr &&
        IdMapped("/proc/self/uid_map", uid) && IdMapped("/proc/self/gid_map", uid)) {
      return static_cast<uid_t>(uid);
    }
  }
  return 0;
}

}  // namespace zelvo_test

#endif
