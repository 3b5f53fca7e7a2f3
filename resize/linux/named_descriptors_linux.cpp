// SPDX-License-Identifier: MIT
// The names Linux gives a process's own descriptors: /dev/stdin,
// /dev/stdout and /dev/stderr (0 to 2), /dev/fd/N, and /proc/self/fd/N with
// its other spellings (/proc/thread-self/fd/N, /proc/PID/fd/N and
// /proc/PID/task/TID/fd/N for this process's PID).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "file/named_descriptors.h"
#include "linux/named_descriptors_linux.h"

namespace zelvo {

namespace {

// As many as the kernel follows in one path.
constexpr int kMaxLinksFollowed = 40;

// The components of an absolute path, "." and empty ones dropped; false
// for a relative path or one with "..", which only a walk can judge.
bool PlainComponents(const std::string &path, std::vector<std::string> *parts) {
  if (path.empty() || path[0] != '/') {
    return false;
  }
  for (size_t start = 1; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) {
      slash = path.size();
    }
    const std::string part = path.substr(start, slash - start);
    if (part == "..") {
      return false;
    }
    if (!part.empty() && part != ".") {
      parts->push_back(part);
    }
    start = slash + 1;
  }
  return true;
}

bool IsThisProcess(const std::string &name) {
  return name == "self" || name == std::to_string(getpid());
}

// Where the descriptor number of a /proc path is: after "fd" in
// /proc/{self,thread-self,PID}/fd or /proc/{self,PID}/task/TID/fd.
size_t DescriptorPartInProc(const std::vector<std::string> &parts) {
  if (parts.size() == 4 && parts[0] == "proc" && parts[2] == "fd" &&
      (IsThisProcess(parts[1]) || parts[1] == "thread-self")) {
    return 3;
  }
  if (parts.size() == 6 && parts[0] == "proc" && IsThisProcess(parts[1]) && parts[2] == "task" &&
      DescriptorNumber(parts[3]) >= 0 && parts[4] == "fd") {
    return 5;
  }
  return 0;
}

int NamedDescriptor(const std::string &path) {
  std::vector<std::string> parts;
  if (!PlainComponents(path, &parts)) {
    return -1;
  }
  if (parts.size() == 2 && parts[0] == "dev") {
    const char *const standard[] = {"stdin", "stdout", "stderr"};
    for (int fd = 0; fd < 3; ++fd) {
      if (parts[1] == standard[fd]) {
        return fd;
      }
    }
  }
  if (parts.size() == 3 && parts[0] == "dev" && parts[1] == "fd") {
    return DescriptorNumber(parts[2]);
  }
  const size_t at = DescriptorPartInProc(parts);
  return at == 0 ? -1 : DescriptorNumber(parts[at]);
}

// Where the link at path leads, as a path; false when path is no link.
bool LinkTarget(const std::string &path, std::string *target) {
  char text[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), text, sizeof text);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof text) {
    return false;
  }
  if (text[0] == '/') {
    target->assign(text, static_cast<size_t>(length));
  } else {
    const size_t slash = path.rfind('/');
    *target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
              std::string(text, static_cast<size_t>(length));
  }
  return true;
}

}  // namespace

int DescriptorNumber(const std::string &name) {
  // As /proc spells them: decimal, no sign, no leading zero.
  if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) {
    return -1;
  }
  long long value = 0;
  for (const char c : name) {
    if (c < '0' || c > '9') {
      return -1;
    }
    value = value * 10 + (c - '0');
  }
  return value <= INT_MAX ? static_cast<int>(value) : -1;
}

bool DescriptorOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

SystemError ClosedDescriptorNamed(const NativePath &path) noexcept {
  try {
    // A link at the end of the path (out.bmp -> /dev/fd/3) is followed as
    // far as the kernel would; links in folders on the way are left to the
    // walk of the destination.
    std::string name = path;
    for (int hop = 0; hop <= kMaxLinksFollowed; ++hop) {
      const int fd = NamedDescriptor(name);
      if (fd >= 0) {
        return DescriptorOpen(fd) ? 0 : static_cast<SystemError>(EBADF);
      }
      if (!LinkTarget(name, &name)) {
        break;
      }
    }
    return 0;
  } catch (...) {
    return 0;  // no memory to judge the name: the walk still judges it
  }
}

}  // namespace zelvo
