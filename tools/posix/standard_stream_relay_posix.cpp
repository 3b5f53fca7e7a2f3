// SPDX-License-Identifier: MIT
#include "posix/standard_stream_relay_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace zelvo_tool {

namespace {

const size_t kBlock = 64 * 1024;

// A reader that went away, or a regular file past the file-size limit,
// must fail this thread's write, not end the process: the signal stays
// pending here and goes with the thread.
void BlockWriteSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// Waits for fd to be ready as events says: a standard stream may have been
// left non-blocking by whoever shares it.
void AwaitReady(int fd, short events) {
  pollfd ready{};
  ready.fd = fd;
  ready.events = events;
  while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
  }
}

// False with *error set when a write fails.
bool WriteAll(int fd, const char *data, size_t size, int *error) {
  while (size > 0) {
    const ssize_t count = write(fd, data, size);
    if (count > 0) {
      data += count;
      size -= static_cast<size_t>(count);
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      AwaitReady(fd, POLLOUT);
    } else if (count < 0 && errno != EINTR) {
      *error = errno;
      return false;
    }
  }
  return true;
}

// The count read, 0 at the end, -1 with *error set on a failure.
ssize_t ReadSome(int fd, char *buffer, size_t size, int *error) {
  for (;;) {
    const ssize_t count = read(fd, buffer, size);
    if (count >= 0) {
      return count;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      AwaitReady(fd, POLLIN);
    } else if (errno != EINTR) {
      *error = errno;
      return -1;
    }
  }
}

bool MakePipe(Descriptor *readEnd, Descriptor *writeEnd, std::string *why) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    *why = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  readEnd->Reset(ends[0]);
  writeEnd->Reset(ends[1]);
  return true;
}

// The library opens a pipe named this way through the kernel.
std::string PathOf(const Descriptor &descriptor) {
  return "/proc/self/fd/" + std::to_string(descriptor.get());
}

template <typename Body>
bool StartThread(std::thread *thread, Body body, std::string *why) {
  try {
    *thread = std::thread(body);
    return true;
  } catch (const std::system_error &error) {
    *why = std::string("cannot start a thread to copy it: ") + error.what();
    return false;
  }
}

// The first kHeadSize bytes that went through, to explain the image.
void KeepHead(const char *bytes, ssize_t count, std::string *head) {
  if (count > 0 && head->size() < kHeadSize) {
    head->append(bytes, std::min(kHeadSize - head->size(), static_cast<size_t>(count)));
  }
}

}  // namespace

bool InputRelay::Start(std::string *path, std::string *why) {
  if (!MakePipe(&readEnd_, &writeEnd_, why) || !MakePipe(&wakeRead_, &wakeWrite_, why)) {
    return false;
  }
  *path = PathOf(readEnd_);
  return StartThread(
      &thread_, [this] { Copy(); }, why);
}

void InputRelay::Copy() {
  BlockWriteSignals();
  std::vector<char> block(kBlock);
  for (;;) {
    pollfd ready[2] = {};
    ready[0].fd = STDIN_FILENO;
    ready[0].events = POLLIN;
    ready[1].fd = wakeRead_.get();
    ready[1].events = POLLIN;
    if (poll(ready, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      error_ = errno;
      break;
    }
    if (ready[1].revents != 0) {
      break;
    }
    const ssize_t count = ReadSome(STDIN_FILENO, block.data(), block.size(), &error_);
    KeepHead(block.data(), count, &head_);
    ended_ = count == 0;
    copied_ += count > 0 ? static_cast<uint64_t>(count) : 0;
    int stopped = 0;  // the library has read all it needs
    if (count <= 0 ||
        !WriteAll(writeEnd_.get(), block.data(), static_cast<size_t>(count), &stopped)) {
      break;
    }
  }
  writeEnd_.Close();  // the end of the data for the library
}

int InputRelay::Finish() {
  if (!thread_.joinable()) {
    return error_;
  }
  readEnd_.Close();    // a copy waiting for room gets EPIPE
  wakeWrite_.Close();  // one waiting for input wakes up
  thread_.join();
  return error_;
}

bool OutputRelay::Start(std::string *path, std::string *why) {
  if (!MakePipe(&readEnd_, &writeEnd_, why)) {
    return false;
  }
  *path = PathOf(writeEnd_);
  return StartThread(
      &thread_, [this] { Copy(); }, why);
}

void OutputRelay::Copy() {
  BlockWriteSignals();
  std::vector<char> block(kBlock);
  for (;;) {
    const ssize_t count = ReadSome(readEnd_.get(), block.data(), block.size(), &error_);
    if (count <= 0) {
      break;
    }
    KeepHead(block.data(), count, &head_);
    if (!WriteAll(STDOUT_FILENO, block.data(), static_cast<size_t>(count), &error_)) {
      // The library's next write then fails at once instead of going on
      // into a pipe nobody empties.
      readEnd_.Close();
      return;
    }
  }
}

bool OutputRelay::Finish(std::string *why) {
  if (thread_.joinable()) {
    writeEnd_.Close();  // with the library's own closed, the copy reads the end
    thread_.join();
  }
  if (error_ != 0 && why != nullptr) {
    *why = std::strerror(error_);
  }
  return error_ == 0;
}

}  // namespace zelvo_tool
