// SPDX-License-Identifier: MIT
// The batch's guards on POSIX systems: descriptors and CPUs.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "batch_guards.h"

namespace zelvo_tool {

PathKind KindOfPath(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::u8path(path), error);
  switch (status.type()) {
    case std::filesystem::file_type::not_found:
      return PathKind::kNothing;
    case std::filesystem::file_type::regular:
      return PathKind::kFile;
    case std::filesystem::file_type::directory:
      return PathKind::kFolder;
    case std::filesystem::file_type::none:
      return PathKind::kUnknown;
    default:
      return PathKind::kOther;
  }
}

bool OutOfDescriptors(std::string *why) {
  // Asked once the library has closed what it opened: a process that still
  // cannot open the three files one resize needs at least was short of them.
  int opened[3] = {-1, -1, -1};
  int error = 0;
  for (int &fd : opened) {
    fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
      break;
    }
  }
  for (const int fd : opened) {
    if (fd >= 0) {
      close(fd);
    }
  }
  if (error != EMFILE && error != ENFILE) {
    return false;
  }
  *why = std::string("out of file descriptors (") + std::strerror(error) + ")";
  return true;
}

unsigned JobsTheDescriptorLimitAllows() {
  // One resize holds its source, the destination's folder and a link's
  // folder while resolving it, the new file and the old one for its
  // attributes, and the tool the source it opened and (-r) the output
  // folder: 8 leaves room. Two names wait in the queue for each worker,
  // each with its open source and output folder: 4 more. The tool keeps 16
  // for its streams, its lists and the walks of -r, which hold a few
  // descriptors whatever the depth.
  const rlim_t kPerJob = 12;
  const rlim_t kForTheTool = 16;
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return UINT_MAX;
  }
  if (limit.rlim_cur <= kForTheTool + kPerJob) {
    return 1;
  }
  const rlim_t jobs = (limit.rlim_cur - kForTheTool) / kPerJob;
  return jobs > UINT_MAX ? UINT_MAX : static_cast<unsigned>(jobs);
}

unsigned UsableCpuCount() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return static_cast<unsigned>(count);
    }
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace zelvo_tool
