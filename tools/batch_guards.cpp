// SPDX-License-Identifier: MIT
#include "batch_guards.h"

#include <climits>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace zelvo_tool {

bool IsSomethingOtherThanAFile(const std::string &path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::u8path(path), error);
  return !error && status.type() != std::filesystem::file_type::regular;
}

#if defined(_WIN32)
bool OutOfDescriptors(std::string *) {
  return false;  // handles run out only with memory
}

unsigned JobsTheDescriptorLimitAllows() {
  return UINT_MAX;
}
#else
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
  // attributes: 8 leaves room. The tool keeps 16 for its streams and lists.
  const rlim_t kPerJob = 8;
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
#endif

}  // namespace zelvo_tool
