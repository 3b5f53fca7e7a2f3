// SPDX-License-Identifier: MIT
// Many calls at once: each file left is whole and exactly what one call
// alone writes, and no temporary file stays behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;

// What a single call writes for this source and percentage.
std::vector<uint8_t> SingleCallOutput(const TempFolder &folder, int32_t percent) {
  const fs::path out = folder / "single.bmp";
  EXPECT_EQ(Resize(folder / "in.bmp", out, percent), kDone);
  auto bytes = ReadBytes(out);
  fs::remove(out);
  return bytes;
}

TEST(Load, SixteenThreadsOfFiftyCallsOnDistinctDestinations) {
  constexpr int kThreads = 16;
  constexpr int kCalls = 50;
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(37, 23)));
  const auto expected = SingleCallOutput(folder, 150);
  ASSERT_EQ(DecodeDestination(expected).width, 55);

  std::vector<std::vector<int32_t>> statuses(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&folder, &statuses, t] {
      for (int call = 0; call < kCalls; ++call) {
        const std::string name = "out-" + std::to_string(t) + "-" + std::to_string(call) + ".bmp";
        statuses[t].push_back(Resize(folder / "in.bmp", folder / name, 150));
      }
    });
  }
  for (auto &thread : threads) {
    thread.join();
  }

  std::vector<std::string> names = {"in.bmp"};
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(statuses[t], std::vector<int32_t>(kCalls, kDone)) << "thread " << t;
    for (int call = 0; call < kCalls; ++call) {
      const std::string name = "out-" + std::to_string(t) + "-" + std::to_string(call) + ".bmp";
      EXPECT_EQ(ReadBytes(folder / name), expected) << name;
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(folder.Names(), names);
}

#if !defined(_WIN32)
// POSIX rename replaces a file atomically even while others read it or
// replace it too; other systems may refuse a replace that meets an open file.
TEST(Load, EightThreadsReplacingOneDestinationWhileItIsRead) {
  constexpr int kThreads = 8;
  constexpr int kCalls = 25;
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(37, 23)));
  // Each thread its own size, so a file mixed from two calls shows.
  std::vector<std::vector<uint8_t>> complete;
  for (int t = 0; t < kThreads; ++t) {
    complete.push_back(SingleCallOutput(folder, 40 + 20 * t));
  }
  const fs::path shared = folder / "shared.bmp";
  WriteBytes(shared, complete[0]);

  std::atomic<int> writing{kThreads};
  std::vector<std::vector<int32_t>> statuses(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int call = 0; call < kCalls; ++call) {
        statuses[t].push_back(Resize(folder / "in.bmp", shared, 40 + 20 * t));
      }
      --writing;
    });
  }
  int reads = 0;
  int incomplete = 0;
  do {
    const auto seen = ReadBytes(shared);
    ++reads;
    incomplete += std::find(complete.begin(), complete.end(), seen) == complete.end();
  } while (writing > 0);
  for (auto &thread : threads) {
    thread.join();
  }

  EXPECT_EQ(incomplete, 0) << "of " << reads << " reads during the writes";
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(statuses[t], std::vector<int32_t>(kCalls, kDone)) << "thread " << t;
  }
  EXPECT_NE(std::find(complete.begin(), complete.end(), ReadBytes(shared)), complete.end());
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bmp", "shared.bmp"}));
}
#endif

}  // namespace
}  // namespace zelvo_test
