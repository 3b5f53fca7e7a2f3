// SPDX-License-Identifier: MIT
// The resize core without files: checked sizes at the edges of 32 and 64
// bits, the sampling rule at borders, and how large each buffer may grow.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/band_stretch.h"
#include "core/checked_size.h"
#include "core/row_walk.h"
#include "core/sampling.h"
#include "core/source_geometry.h"

namespace zelvo {
namespace {

TEST(CheckedSize, RefusesExactlyWhatPassesTheLimit) {
  uint64_t out = 0;
  const uint64_t two32 = uint64_t{1} << 32;
  EXPECT_TRUE(CheckedMultiply(65536, 65535, UINT32_MAX, &out));
  EXPECT_EQ(out, two32 - 65536);
  EXPECT_FALSE(CheckedMultiply(65536, 65536, UINT32_MAX, &out));
  EXPECT_TRUE(CheckedMultiply(two32 - 1, two32 + 1, UINT64_MAX, &out));
  EXPECT_EQ(out, UINT64_MAX);
  EXPECT_FALSE(CheckedMultiply(two32, two32, UINT64_MAX, &out));
  EXPECT_TRUE(CheckedMultiply(0, UINT64_MAX, 0, &out));
  EXPECT_EQ(out, 0u);
  EXPECT_TRUE(CheckedAdd(UINT32_MAX - 1, 1, UINT32_MAX, &out));
  EXPECT_FALSE(CheckedAdd(UINT32_MAX, 1, UINT32_MAX, &out));
  EXPECT_TRUE(CheckedAdd(UINT64_MAX - 5, 5, UINT64_MAX, &out));
  EXPECT_FALSE(CheckedAdd(UINT64_MAX, 1, UINT64_MAX, &out));
  EXPECT_FALSE(CheckedAdd(UINT32_MAX + uint64_t{1}, 0, UINT32_MAX, &out));
}

TEST(NearestIndex, EndsMapToEndsAndBordersGoLow) {
  const struct {
    uint64_t i, n, m, expected;
  } cases[] = {
      {0, 6, 4, 0},
      {1, 6, 4, 0},
      {2, 6, 4, 1},
      {5, 6, 4, 3},  // centre 1.0 on a border: 0
      {0, 1, 4, 1},
      {0, 1, 3, 1},
      {0, 1, 1, 0},  // one pixel: the middle
      {0, 7, 7, 0},
      {6, 7, 7, 6},  // kept size: itself
      {0, 3, 1000, 166},
      {2, 3, 1000, 833},
      // The largest sides the format states, far from 2^64 inside.
      {0, INT32_MAX, INT32_MAX, 0},
      {INT32_MAX - 1, INT32_MAX, INT32_MAX, INT32_MAX - 1},
      {0, 1, INT32_MAX, INT32_MAX / 2},
      {INT32_MAX - 1, INT32_MAX, 1, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NearestIndex(c.i, c.n, c.m), c.expected) << c.i << " of " << c.n << " onto " << c.m;
  }
}

TEST(Capacities, BandsAndRunsHoldWhatTheyShould) {
  EXPECT_EQ(BandRows(12, 1000000), kBandBytes / 12);
  EXPECT_EQ(BandRows(12, 5), 5u);              // a small image is one band
  EXPECT_EQ(BandRows(kBandBytes, 9), 1u);      // exactly one row fits
  EXPECT_EQ(BandRows(kBandBytes + 4, 9), 1u);  // a larger row is a band alone
  EXPECT_EQ(BandRows(kBandBytes / 2 - 4, 9), 2u);
  uint64_t capacity = 0;
  EXPECT_TRUE(RunCapacity(300, &capacity));
  EXPECT_EQ(capacity, kRunBytes);
  EXPECT_TRUE(RunCapacity(kRunBytes + 3, &capacity));
  EXPECT_EQ(capacity, kRunBytes + 3);
  EXPECT_FALSE(RunCapacity(SIZE_MAX, &capacity));  // no room for the extra byte
}

BITMAPINFOHEADER Info(int32_t width, int32_t height) {
  BITMAPINFOHEADER info{};
  info.biWidth = width;
  info.biHeight = height;
  info.biBitCount = 24;
  return info;
}

TEST(SourceGeometry, IsJudgedOnceFromTheHeaders) {
  BITMAPFILEHEADER file{};
  file.bfOffBits = 54;
  SourceGeometry geometry;
  SourceReason reason;
  ASSERT_TRUE(JudgeSource(file, Info(5, -3), &geometry, &reason));
  EXPECT_EQ(geometry.rows, 3u);
  EXPECT_FALSE(geometry.bottomUp);
  EXPECT_EQ(geometry.stride, 16u);
  EXPECT_EQ(geometry.requiredBytes, 54u + 2 * 16 + 15);  // the last row's filler may be missing
  EXPECT_FALSE(JudgeSource(file, Info(-1, 3), &geometry, &reason));
  EXPECT_FALSE(JudgeSource(file, Info(1, INT32_MIN), &geometry, &reason));
  BITMAPINFOHEADER both = Info(1, 1);
  both.biClrUsed = 1;
  both.biClrImportant = 1;
  EXPECT_FALSE(JudgeSource(file, both, &geometry, &reason));
  // The widest rows the format states: addressable on 64 bits only.
  file.bfOffBits = UINT32_MAX;
  EXPECT_EQ(JudgeSource(file, Info(INT32_MAX, 2), &geometry, &reason), SIZE_MAX > UINT32_MAX);
  // Rows that would lie past any file offset are refused everywhere.
  EXPECT_FALSE(JudgeSource(file, Info(INT32_MAX, INT32_MAX), &geometry, &reason));
  // Rows of 4294967298 bytes, which a 32-bit size_t wraps to 2.
  EXPECT_EQ(JudgeSource(file, Info(1431655766, 11), &geometry, &reason), SIZE_MAX > UINT32_MAX);
  if (SIZE_MAX == UINT32_MAX) {
    EXPECT_EQ(reason.refusal, SourceRefusal::kRowTooLargeForCpu);
    EXPECT_EQ(reason.needBytes, 4294967300u);
  }
  // 4294967292 bytes: just fits, with room for a run's extra byte.
  EXPECT_TRUE(JudgeSource(file, Info(1431655764, 11), &geometry, &reason));
}

TEST(DestinationGeometry, BandsAndTheColumnMapMustBeAddressable) {
  DestinationGeometry geometry;
  ASSERT_TRUE(MakeDestinationGeometry(320, 240, &geometry));
  EXPECT_EQ(geometry.stride, 960u);
  EXPECT_EQ(geometry.bandRows, 240u);
  ASSERT_TRUE(MakeDestinationGeometry(100000, 10, &geometry));
  EXPECT_EQ(geometry.bandRows, 1u);
  // A column map of 4-byte entries for the widest destination the format
  // holds (one row below 4 GiB) passes 4 GiB: 64 bits only.
  EXPECT_EQ(MakeDestinationGeometry(1431655760, 1, &geometry), SIZE_MAX > UINT32_MAX);
}

TEST(RowWalk, ReadsASourceThatCannotSeekInItsFileOrder) {
  // Top-down pipe: from the destination's top; anything that seeks, or a
  // bottom-up source: in destination file order. Sampled rows never go back.
  const struct {
    bool bottomUp, seekable, destinationOrder;
  } cases[] = {{true, true, true}, {true, false, true}, {false, true, true}, {false, false, false}};
  for (const auto &c : cases) {
    const RowWalk walk = MakeRowWalk(17, 40, c.bottomUp, c.seekable);
    EXPECT_EQ(walk.destinationOrder, c.destinationOrder);
    if (!c.seekable) {
      EXPECT_TRUE(walk.SourceAscending());
    }
    for (uint64_t step = 1; step < walk.height; ++step) {
      const uint64_t before = walk.SourceRow(step - 1);
      const uint64_t now = walk.SourceRow(step);
      EXPECT_TRUE(walk.SourceAscending() ? now > before : now < before) << step;
    }
  }
}

}  // namespace
}  // namespace zelvo
