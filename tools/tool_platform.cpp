// SPDX-License-Identifier: MIT
#include "tool_platform.h"

#include <atomic>
#include <thread>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#include <cwctype>
#else
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelvo_tool {

namespace {

std::atomic<bool> interrupted{false};

#if defined(_WIN32)
// As on POSIX: the first Ctrl-C lets the files in flight finish, a second
// one ends the process at once. Their temporary files are marked for
// deletion while they are written, so the system removes them with it.
BOOL WINAPI OnConsoleControl(DWORD) {
  if (interrupted.exchange(true)) {
    static const char kLine[] = "\nzelvo-resize: interrupted again; stopped at once\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 130);
  }
  return TRUE;
}
#else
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
#endif

}  // namespace

bool ToPathString(const std::string &utf8, PathString *out) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8.c_str());
  const unsigned char *end = p + utf8.size();
  out->clear();
  while (p < end) {
    uint32_t code = 0;
    int extra = 0;
    if (p[0] < 0x80) {
      code = p[0];
    } else if (p[0] >= 0xC2 && p[0] <= 0xDF) {
      code = p[0] & 0x1Fu;
      extra = 1;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
      code = p[0] & 0x0Fu;
      extra = 2;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
      code = p[0] & 0x07u;
      extra = 3;
    } else {
      return false;  // a NUL inside the name lands here too
    }
    if (end - p <= extra) {
      return false;
    }
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (p[i] & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code == 0 || code < smallest[extra] || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    if (code >= 0x10000) {
      out->push_back(static_cast<ZelvoPathChar>(0xD800 + ((code - 0x10000) >> 10)));
      out->push_back(static_cast<ZelvoPathChar>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<ZelvoPathChar>(code));
    }
    p += 1 + extra;
  }
  return true;
}

std::string FileNamePart(const std::string &path) {
  size_t start = path.size();
  while (start > 0 && !IsPathSeparator(path[start - 1])) {
#if defined(_WIN32)
    if (path[start - 1] == ':') {
      break;
    }
#endif
    --start;
  }
  return path.substr(start);
}

std::string JoinPath(const std::string &folder, const std::string &name) {
  if (folder.empty() || IsPathSeparator(folder.back())) {
    return folder + name;
  }
#if defined(_WIN32)
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}

#if defined(_WIN32)
std::string CollisionKey(const std::string &name) {
  PathString wide;
  if (!ToPathString(name, &wide)) {
    return name;
  }
  CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  return std::string(reinterpret_cast<const char *>(wide.data()), wide.size() * sizeof(wchar_t));
}

namespace {
DWORD Attributes(const std::string &path) {
  PathString wide;
  if (!ToPathString(path, &wide)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(wide.c_str());
}
}  // namespace

bool PathExists(const std::string &path) {
  return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string &path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

uint64_t FileSize(const std::string &path) {
  PathString wide;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!ToPathString(path, &wide) ||
      !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

unsigned UsableCpuCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

void CatchInterrupts() {
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void BlockInterrupts() {}
void UnblockInterrupts() {}
#else
std::string CollisionKey(const std::string &name) {
  return name;
}

bool PathExists(const std::string &path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

uint64_t FileSize(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || info.st_size < 0) {
    return 0;
  }
  return static_cast<uint64_t>(info.st_size);
}

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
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
#endif

bool Interrupted() {
  return interrupted.load(std::memory_order_relaxed);
}

}  // namespace zelvo_tool
