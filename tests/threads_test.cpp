// SPDX-License-Identifier: MIT
// Calls share nothing: several at once give what each gives alone.
#include <gtest/gtest.h>

#include <thread>

#include "test_support.h"

namespace zelvo_test {
namespace {

// Resizes each input alone to record the expected bytes, then has eight threads repeat the same
// resizes at once for ten rounds and compares the outputs byte for byte. Each thread has its own
// input, output names and failure counter and only reads expected, so the test itself needs no
// lock.
TEST(Threads, ConcurrentCallsMatchSingleCalls) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 10;
  const int32_t percents[] = {50, 100, 175};
  TempFolder folder;
  std::vector<std::vector<std::vector<uint8_t>>> expected(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    const auto name = "in" + std::to_string(t) + ".bmp";
    // Sizes run from 20x15 to 27x29, each with its own seed, so results mixed up between threads
    // would differ.
    WriteBytes(folder / name, EncodeBmp(PatternPixels(20 + t, 15 + 2 * t, t + 1u)));
    for (const int32_t percent : percents) {
      ASSERT_EQ(Resize(folder / name, folder / "alone.bmp", percent), ZELVO_STATUS_DONE);
      expected[t].push_back(ReadBytes(folder / "alone.bmp"));
    }
  }
  fs::remove(folder / "alone.bmp");

  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto in = folder / ("in" + std::to_string(t) + ".bmp");
      for (int round = 0; round < kRounds; ++round) {
        for (size_t p = 0; p < 3; ++p) {
          const auto out = folder / ("out" + std::to_string(t) + "-" + std::to_string(p) + ".bmp");
          if (Resize(in, out, percents[p]) != ZELVO_STATUS_DONE ||
              ReadBytes(out) != expected[t][p]) {
            ++failures[t];
          }
        }
      }
    });
  }
  for (auto &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  // One input and three outputs a thread make 32 names; alone.bmp was removed before the threads
  // began.
  EXPECT_EQ(folder.Names().size(), static_cast<size_t>(kThreads * 4));  // no temporary file left
}

}  // namespace
}  // namespace zelvo_test
