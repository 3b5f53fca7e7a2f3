// SPDX-License-Identifier: MIT
// Every stretch kernel this CPU runs, the portable one among them, against
// a plain per-pixel copy written here, over rows and pieces of rows of many
// widths, shrunk and enlarged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/sampling.h"
#include "core/stretch_kernel.h"

namespace zelvo {
namespace {

struct KernelCase {
  uint64_t n, m, first, count;
};

// Rows of m source pixels onto n at percents from 1 to 1000, whole and as
// pieces starting inside the row and ending before its end.
std::vector<KernelCase> KernelCases() {
  const uint64_t widths[] = {1, 2, 3, 4, 5, 7, 11, 16, 17, 31, 64, 100, 257, 1000, 4099};
  const uint64_t percents[] = {1,   10,  25,  33,  50,  60,  66,  75,  80,  99,  101,
                               125, 133, 150, 199, 200, 250, 300, 333, 400, 1000};
  std::vector<KernelCase> cases;
  for (const uint64_t m : widths) {
    for (const uint64_t percent : percents) {
      const uint64_t n = m * percent / 100 == 0 ? 1 : m * percent / 100;
      cases.push_back({n, m, 0, n});
      if (n > 2) {
        cases.push_back({n, m, n / 3, n - n / 3});
        cases.push_back({n, m, 1, n - 2});
      }
      for (uint64_t count = 1; count <= 13 && count <= n; ++count) {
        cases.push_back({n, m, n - count, count});
      }
    }
  }
  return cases;
}

// Whether a kernel made, for one case, exactly the pixels of the nearest
// rule and nothing past them. The source holds only the bytes a kernel may
// read, so a sanitizer catches any read beyond.
::testing::AssertionResult MakesTheNearestPixels(const StretchKernel &kernel, const KernelCase &c) {
  const uint64_t base = NearestIndex(c.first, c.n, c.m);
  std::vector<uint32_t> map(static_cast<size_t>(c.count));
  for (uint64_t k = 0; k < c.count; ++k) {
    map[static_cast<size_t>(k)] = static_cast<uint32_t>(NearestIndex(c.first + k, c.n, c.m) - base);
  }
  const size_t readable = 3 * static_cast<size_t>(map.back()) + 4;
  std::vector<uint8_t> from(readable);
  for (size_t i = 0; i < readable; ++i) {
    from[i] = static_cast<uint8_t>(i * 131 + (i >> 8) * 17 + 5);
  }
  const size_t made = 3 * static_cast<size_t>(c.count);
  constexpr size_t kGuard = 64;
  std::vector<uint8_t> to(made + kGuard, 0xA5);
  kernel.row(from.data(), map.data(), static_cast<size_t>(c.count), to.data());
  for (size_t k = 0; k < static_cast<size_t>(c.count); ++k) {
    for (size_t b = 0; b < 3; ++b) {
      if (to[3 * k + b] != from[3 * map[k] + b]) {
        return ::testing::AssertionFailure()
               << kernel.name << ": pixel " << c.first + k << " byte " << b << " of " << c.n
               << " from " << c.m << " (piece " << c.first << " + " << c.count << ")";
      }
    }
  }
  for (size_t i = made; i < to.size(); ++i) {
    if (to[i] != 0xA5) {
      return ::testing::AssertionFailure()
             << kernel.name << ": wrote byte " << i << " past the " << made << " of " << c.n
             << " from " << c.m << " (piece " << c.first << " + " << c.count << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(StretchKernels, EveryKernelMakesTheNearestPixelsAtEveryShape) {
  StretchKernel kernels[kMaxStretchKernels] = {};
  const size_t count = StretchKernels(kernels);
  ASSERT_GE(count, 1u);
  EXPECT_STREQ(kernels[count - 1].name, "portable");
  std::string names;
  for (size_t i = 0; i < count; ++i) {
    names += std::string(i == 0 ? "" : " ") + kernels[i].name;
  }
  // Which kernels this CPU ran, in the test's output.
  std::printf("stretch kernels run: %s\n", names.c_str());
  RecordProperty("kernels", names);
  EXPECT_STREQ(ChosenStretchKernel().name, kernels[0].name);
  const std::vector<KernelCase> cases = KernelCases();
  for (size_t i = 0; i < count; ++i) {
    for (const KernelCase &c : cases) {
      ASSERT_TRUE(MakesTheNearestPixels(kernels[i], c));
    }
  }
}

// The kernels for rows enlarged to exactly twice their width, where the
// nearest rule takes each source pixel twice.
TEST(StretchKernels, EveryDoublingKernelMakesTheNearestPixels) {
  StretchKernel kernels[kMaxStretchKernels] = {};
  const size_t count = StretchKernels(kernels);
  EXPECT_EQ(kernels[count - 1].doubling, nullptr);
  for (size_t i = 0; i < count; ++i) {
    if (kernels[i].doubling == nullptr) {
      continue;
    }
    StretchKernel doubling{};
    doubling.name = kernels[i].name;
    doubling.row = kernels[i].doubling;
    for (uint64_t m = 1; m <= 300; ++m) {
      ASSERT_TRUE(MakesTheNearestPixels(doubling, {2 * m, m, 0, 2 * m}));
    }
    for (const uint64_t m : {1000u, 4099u, 43690u}) {
      ASSERT_TRUE(MakesTheNearestPixels(doubling, {2 * m, m, 0, 2 * m}));
    }
  }
}

#if defined(__aarch64__) && !defined(__ARM_BIG_ENDIAN)
TEST(StretchKernels, EveryAarch64CpuRunsNeon) {
  StretchKernel kernels[kMaxStretchKernels] = {};
  StretchKernels(kernels);
  EXPECT_STREQ(kernels[0].name, "neon");
}
#endif

}  // namespace
}  // namespace zelvo
