// SPDX-License-Identifier: MIT
// Calls made while a caller's signal handler, installed without
// SA_RESTART, keeps interrupting them: every open, read and write that a
// signal cuts short is retried, so the signals never change a status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "child_process_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int kCalls = 20;
// Long enough for any honest run; a call left waiting ends.
constexpr unsigned kHangSeconds = 60;

volatile sig_atomic_t signalsTaken = 0;

void Count(int) {
  signalsTaken = signalsTaken + 1;
}

// SIGUSR1 every 100 microseconds at the thread that calls this, handled
// without SA_RESTART; other threads are to block it.
bool StartStorm() {
  struct sigaction action {};
  action.sa_handler = Count;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  if (sigaction(SIGUSR1, &action, nullptr) != 0) {
    return false;
  }
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGUSR1;
  timer_t timer;
  const itimerspec every{{0, 100000}, {0, 100000}};
  return timer_create(CLOCK_MONOTONIC, &event, &timer) == 0 &&
         timer_settime(timer, 0, &every, nullptr) == 0;
}

// The helpers' ends of the FIFOs, started with SIGUSR1 blocked (a new
// thread inherits the mask) so the signals go to the calling thread.
std::thread Helper(const std::function<void()> &body) {
  sigset_t storm;
  sigset_t previous;
  sigemptyset(&storm);
  sigaddset(&storm, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &storm, &previous);
  std::thread helper(body);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return helper;
}

class SignalStormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1000 x 1000 at 50%: 750054 bytes, many times what a pipe holds.
    source_ = EncodeBmp(PatternPixels(1000, 1000));
    WriteBytes(folder_ / "in.bmp", source_);
    ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "half.bmp", 50), kDone);
    half_ = ReadBytes(folder_ / "half.bmp");
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  }
  TempFolder folder_;
  std::vector<uint8_t> source_;
  std::vector<uint8_t> half_;
};

TEST_F(SignalStormTest, FifoDestinationIsWrittenWhole) {
  const fs::path fifo = folder_ / "fifo";
  // The calls that gave another status or bytes, or 100 + a setup failure.
  const int failed = InChild([&] {
    alarm(kHangSeconds);
    if (!StartStorm()) {
      return 101;
    }
    int failures = 0;
    for (int call = 0; call < kCalls; ++call) {
      // Opened before the call, so the call's open finds its reader, and
      // held open for writing too, so the reader sees no end before the
      // call has opened; it drains the FIFO as the call fills it.
      const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int keeper = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (reader < 0 || keeper < 0 || fcntl(reader, F_SETFL, 0) != 0) {
        return 102;
      }
      std::vector<uint8_t> received;
      std::thread drain = Helper([&] {
        uint8_t chunk[4096];
        for (ssize_t got; (got = read(reader, chunk, sizeof chunk)) > 0;) {
          received.insert(received.end(), chunk, chunk + got);
        }
      });
      const int32_t status = Resize(folder_ / "in.bmp", fifo, 50);
      close(keeper);
      drain.join();
      close(reader);
      failures += status != kDone || received != half_;
    }
    // Nothing to show when the signals never came.
    return signalsTaken > 0 ? failures : 103;
  });
  EXPECT_EQ(failed, 0);
}

// The open of a FIFO source waits for its writer, and the storm cuts that
// wait short again and again.
TEST_F(SignalStormTest, FifoSourceOpenWaitsOutTheSignals) {
  const fs::path fifo = folder_ / "fifo";
  const int failed = InChild([&] {
    alarm(kHangSeconds);
    signal(SIGPIPE, SIG_IGN);
    if (!StartStorm()) {
      return 101;
    }
    int failures = 0;
    for (int call = 0; call < kCalls; ++call) {
      std::atomic<bool> over{false};
      std::thread writer = Helper([&] {
        // Late, so the call is already waiting in its open; given up once
        // the call has ended without a writer.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int fd = -1;
        while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && !over) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool blocking = fd >= 0 && fcntl(fd, F_SETFL, 0) == 0;
        for (size_t at = 0; blocking && at < source_.size();) {
          const ssize_t put = write(fd, source_.data() + at, source_.size() - at);
          if (put <= 0) {
            break;
          }
          at += static_cast<size_t>(put);
        }
        close(fd);
      });
      const int32_t status = Resize(fifo, folder_ / "out.bmp", 50);
      over = true;
      writer.join();
      failures += status != kDone || ReadBytes(folder_ / "out.bmp") != half_;
    }
    // Nothing to show when the signals never came.
    return signalsTaken > 0 ? failures : 103;
  });
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace zelvo_test
