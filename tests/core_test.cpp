// SPDX-License-Identifier: MIT
// The resize core without files: checked sizes at the edges of 32 and 64
// bits, the sampling rule at borders, and how large each buffer may grow;
// and the spill file a held stream goes to, on each system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/band_stretch.h"
#include "core/checked_size.h"
#include "core/row_walk.h"
#include "core/sampling.h"
#include "core/source_geometry.h"
#include "file/spill_file.h"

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
  // Rows are made whole while a source row fits a run and a destination
  // row a band; wider ones in pieces.
  EXPECT_TRUE(RowsFitWhole(kRunBytes, kBandBytes));
  EXPECT_FALSE(RowsFitWhole(kRunBytes + 1, 12));
  EXPECT_FALSE(RowsFitWhole(300, kBandBytes + 4));
  // A piece: at most a band of pixels, and a source span within a run.
  const struct {
    uint64_t width, sourceWidth, columns;
  } pieces[] = {{200000, 100000, kBandBytes / 3 - 1},  // a whole number of 2-column periods
                {52000, 400000, 11349},                // (87379 * 52000 / 400000) less 10 of 13
                {100001, 170002, (kRunBytes / 3 - 2) * 100001 / 170002},  // no period fits
                {50000000, 100000000, (kRunBytes / 3 - 2) / 2},
                {21474836, 2147483647, (kRunBytes / 3 - 2) * 21474836 / 2147483647},
                {7, 7, 7},
                {1, 2147483647, 1}};
  for (const auto &c : pieces) {
    const uint64_t columns = PieceColumns(c.width, c.sourceWidth);
    EXPECT_EQ(columns, c.columns) << c.width << " of " << c.sourceWidth;
    const uint64_t span =
        NearestIndex(columns - 1, c.width, c.sourceWidth) - NearestIndex(0, c.width, c.sourceWidth);
    EXPECT_LE(3 * (span + 1), kRunBytes) << c.width << " of " << c.sourceWidth;
    const uint64_t period = ColumnPeriod(c.width, c.sourceWidth);
    if (period <= columns) {
      EXPECT_EQ(columns % period, 0u) << c.width << " of " << c.sourceWidth;
    }
  }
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
  // The widest rows the format states, on every CPU: rows are read in
  // pieces, so none need be addressable whole.
  file.bfOffBits = UINT32_MAX;
  EXPECT_TRUE(JudgeSource(file, Info(INT32_MAX, 2), &geometry, &reason));
  // Rows that would lie past any file offset are refused everywhere.
  EXPECT_FALSE(JudgeSource(file, Info(INT32_MAX, INT32_MAX), &geometry, &reason));
  // Rows of 4294967298 bytes, which a 32-bit size_t would wrap to 2.
  EXPECT_TRUE(JudgeSource(file, Info(1431655766, 11), &geometry, &reason));
  EXPECT_EQ(geometry.stride, uint64_t{4294967300});
}

TEST(DestinationGeometry, EveryBufferIsSmallWhateverTheShape) {
  BITMAPFILEHEADER file{};
  file.bfOffBits = 54;
  SourceGeometry source;
  SourceReason reason;
  ASSERT_TRUE(JudgeSource(file, Info(640, 480), &source, &reason));
  DestinationGeometry geometry;
  ASSERT_TRUE(MakeDestinationGeometry(320, 240, source, &geometry));
  EXPECT_EQ(geometry.stride, 960u);
  EXPECT_TRUE(geometry.wholeRows);
  EXPECT_EQ(geometry.bandRows, 240u);
  EXPECT_EQ(geometry.bandBytes, 240u * 960);
  ASSERT_TRUE(MakeDestinationGeometry(100000, 10, source, &geometry));
  EXPECT_FALSE(geometry.wholeRows);
  // As many 625-column periods (of 100000 columns from 640) as fit a band.
  EXPECT_EQ(geometry.pieceColumns, kBandBytes / 3 / 625 * 625);
  // The widest destination the format holds (one row below 4 GiB), from
  // the widest source: pieces of a few hundred KiB on every CPU.
  ASSERT_TRUE(JudgeSource(file, Info(INT32_MAX, 1), &source, &reason));
  ASSERT_TRUE(MakeDestinationGeometry(1431655760, 1, source, &geometry));
  EXPECT_FALSE(geometry.wholeRows);
  EXPECT_LE(geometry.bandBytes, kBandBytes + 3);
  EXPECT_EQ(geometry.pixelArrayBytes, uint64_t{1431655760} * 3);
}

TEST(ColumnMap, EachPieceMapsAsTheWholeWidthRule) {
  // Pieces of every size at the start, the middle and the end of rows,
  // growing and shrinking, up to the widest sides; each entry counted from
  // a base, as a piece counts from the first source column it samples.
  const struct {
    uint64_t n, m, first, count;
  } cases[] = {{6, 4, 0, 6},
               {4, 6, 1, 3},
               {100, 7, 13, 50},
               {7, 100, 0, 7},
               {1000, 999, 400, 600},
               {87381, 174762, 43690, 43691},
               {21474836, 2147483647, 21474836 - 871, 871},
               {2147483647, 2147483647, 2147483647 - 1000, 1000},
               {2147483647, 1, 5, 1000},
               {1, 2147483647, 0, 1}};
  for (const auto &c : cases) {
    std::vector<uint32_t> map(static_cast<size_t>(c.count));
    const uint64_t base = NearestIndex(c.first, c.n, c.m);
    MapColumns(c.first, c.count, c.n, c.m, base, map.data());
    for (uint64_t k = 0; k < c.count; ++k) {
      ASSERT_EQ(map[static_cast<size_t>(k)] + base, NearestIndex(c.first + k, c.n, c.m))
          << "column " << c.first + k << " of " << c.n << " onto " << c.m;
    }
  }
}

TEST(ColumnMap, RepeatsEveryPeriodShiftedByTheSourceColumnsItCovers) {
  const struct {
    uint64_t n, m, period;
  } cases[] = {
      {200, 100, 2},      {50, 100, 1}, {52000, 400000, 13}, {7, 7, 1}, {100001, 170002, 100001},
      {3, 2147483647, 3}, {1, 5, 1}};
  for (const auto &c : cases) {
    EXPECT_EQ(ColumnPeriod(c.n, c.m), c.period) << c.n << " of " << c.m;
    const uint64_t shift = c.m * c.period / c.n;
    for (uint64_t i = 0; i + c.period < c.n && i < 500; ++i) {
      ASSERT_EQ(NearestIndex(i + c.period, c.n, c.m), NearestIndex(i, c.n, c.m) + shift)
          << "column " << i << " of " << c.n << " onto " << c.m;
    }
  }
}

TEST(ColumnMap, PartsSteppedOnFromTheLastOneMatchTheRule) {
  // A row's map made in parts of uneven sizes, each going on from where
  // the last one ended, each counted from its own first source column.
  const struct {
    uint64_t n, m;
  } cases[] = {{1000, 999}, {999, 1000}, {170002, 100001}, {21474836, 2147483647}};
  const uint64_t parts[] = {1, 7, 64, 3, 500, 2};
  for (const auto &c : cases) {
    ColumnSteps steps = StartColumnSteps(0, c.n, c.m);
    for (const uint64_t count : parts) {
      const uint64_t first = steps.next;
      const uint64_t base = NearestIndex(first, c.n, c.m);
      std::vector<uint32_t> map(static_cast<size_t>(count));
      StepColumns(&steps, count, base, map.data());
      EXPECT_EQ(steps.next, first + count);
      for (uint64_t k = 0; k < count; ++k) {
        ASSERT_EQ(map[static_cast<size_t>(k)] + base, NearestIndex(first + k, c.n, c.m))
            << "column " << first + k << " of " << c.n << " onto " << c.m;
      }
    }
  }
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

TEST(SpillFile, GivesBackWhatWasAddedAtAnyOffset) {
  SpillFile spill;
  ASSERT_TRUE(spill.Create()) << "error " << spill.Error();
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  }
  ASSERT_TRUE(spill.Append(bytes.data(), 100000));
  ASSERT_TRUE(spill.Append(bytes.data() + 100000, 200000));
  EXPECT_EQ(spill.Size(), bytes.size());
  std::vector<uint8_t> back(1000);
  for (const uint64_t at : {uint64_t{299000}, uint64_t{99500}, uint64_t{0}}) {
    ASSERT_EQ(spill.ReadAt(at, back.data(), back.size()), ReadStatus::kOk);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + static_cast<ptrdiff_t>(at)));
  }
  EXPECT_EQ(spill.ReadAt(299500, back.data(), back.size()), ReadStatus::kEndOfFile);
  EXPECT_EQ(spill.ReadAt(300000, back.data(), 1), ReadStatus::kEndOfFile);
}

}  // namespace
}  // namespace zelvo
