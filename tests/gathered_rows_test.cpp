// SPDX-License-Identifier: MIT
// Rows sent gathered from a ring: the file gets every row, made or taken
// again, in its place, in whole 256 KiB blocks at multiples of 256 KiB,
// the head with the first; the head waits for a row, and a failed write
// fails every later one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/gathered_rows.h"

namespace {

// Drives GatheredRows against sinks that stand in for a file: one copies the runs it is handed
// into memory and logs each write, another only counts calls and fails. A row is either filled
// through NextRow and committed with Made, or taken again with Repeated, and Finish sends what is
// left. The tests then compare the bytes, the write boundaries and the results after a failure.
constexpr uint64_t kBlock = uint64_t{256} << 10;

struct RecordingFile {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<uint64_t, uint64_t>> writes;
};

// Lays the runs end to end from offset and logs them as one write, however many there are. The
// file never grows: a run past its end fails the test and the write, so callers size bytes first.
bool Record(void *context, uint64_t offset, const zelvo::ByteRun *runs, size_t count) {
  auto *file = static_cast<RecordingFile *>(context);
  uint64_t at = offset;
  for (size_t i = 0; i < count; ++i) {
    if (at + runs[i].size > file->bytes.size()) {
      ADD_FAILURE() << "a write past the file's end";
      return false;
    }
    std::copy(runs[i].data, runs[i].data + runs[i].size, file->bytes.begin() + at);
    at += runs[i].size;
  }
  file->writes.emplace_back(offset, at - offset);
  return true;
}

// Source row of each destination row: each taken `times` times, every
// other one once more, as an image made taller gives them.
std::vector<uint64_t> Walk(uint64_t rows, uint64_t times) {
  std::vector<uint64_t> sources;
  for (uint64_t row = 0; sources.size() < rows; ++row) {
    // For 7 rows taken once or more this gives 0, 1, 1, 2, 3, 3, 4; the size check cuts the last
    // group short when the rows run out.
    for (uint64_t k = 0; k < times + row % 2 && sources.size() < rows; ++k) {
      sources.push_back(row);
    }
  }
  return sources;
}

TEST(GatheredRows, EveryRowReachesItsPlaceInWholeAlignedBlocks) {
  struct Shape {
    uint64_t stride;
    uint64_t rows;
    uint64_t times;
  };
  // The strides run from many rows to a block up to exactly one block a row. The 54-byte head
  // shifts every row, so even rows of 262144 bytes straddle two blocks.
  const Shape shapes[] = {{4096, 3, 1},    {4096, 500, 2}, {12000, 700, 1}, {48000, 40, 2},
                          {48004, 33, 3},  {262144, 6, 1}, {262144, 7, 2},  {131076, 9, 2},
                          {100004, 17, 4}, {65536, 12, 2}};
  for (const Shape &shape : shapes) {
    SCOPED_TRACE("rows of " + std::to_string(shape.stride) + " taken " +
                 std::to_string(shape.times) + " or more times");
    const std::vector<uint64_t> sources = Walk(shape.rows, shape.times);
    const uint64_t fileSize = 54 + shape.stride * shape.rows;
    std::vector<uint8_t> head(54);
    for (size_t i = 0; i < head.size(); ++i) {
      head[i] = static_cast<uint8_t>(200 + i);
    }
    std::vector<uint8_t> expected(head);
    RecordingFile file;
    file.bytes.assign(fileSize, 0);
    zelvo::GatheredRows rows(zelvo::GatherSink{Record, &file});
    ASSERT_TRUE(rows.Reserve(shape.stride, head.data(), head.size()));
    for (uint64_t row = 0; row < shape.rows; ++row) {
      std::vector<uint8_t> bytes(shape.stride);
      for (uint64_t i = 0; i < shape.stride; ++i) {
        // The i / 7 term keeps the pattern from repeating every 256 bytes, so misplaced bytes show
        // up; the factor 37 makes neighbouring source rows differ.
        bytes[i] = static_cast<uint8_t>(sources[row] * 37 + i * 131 + i / 7);
      }
      expected.insert(expected.end(), bytes.begin(), bytes.end());
      if (row > 0 && sources[row] == sources[row - 1]) {
        ASSERT_TRUE(rows.Repeated());
      } else {
        std::copy(bytes.begin(), bytes.end(), rows.NextRow());
        ASSERT_TRUE(rows.Made());
      }
    }
    ASSERT_TRUE(rows.Finish());
    EXPECT_EQ(file.bytes, expected);
    // Rounded up: 6 rows of 262144 bytes and the head make 1572918 bytes, so six full blocks and a
    // last write of 54 bytes.
    EXPECT_EQ(file.writes.size(), (fileSize + kBlock - 1) / kBlock);
    uint64_t covered = 0;
    for (const auto &[offset, size] : file.writes) {
      // Each write must start where the one before ended; with only the last allowed to be short,
      // this also proves every offset a multiple of kBlock.
      EXPECT_EQ(offset, covered);
      EXPECT_TRUE(size == kBlock || offset + size == fileSize) << size << " at " << offset;
      covered = offset + size;
    }
  }
}

TEST(GatheredRows, TheHeadWaitsForARowAndAFailedWriteFailsEveryLaterOne) {
  std::vector<uint8_t> head(54, 1);
  RecordingFile file;
  file.bytes.assign(54, 0);
  zelvo::GatheredRows none(zelvo::GatherSink{Record, &file});
  ASSERT_TRUE(none.Reserve(4096, head.data(), head.size()));
  EXPECT_FALSE(none.Repeated());  // nothing to take again yet
  EXPECT_TRUE(none.Finish());
  EXPECT_TRUE(file.writes.empty());

  int calls = 0;
  auto failing = [](void *context, uint64_t, const zelvo::ByteRun *, size_t) {
    ++*static_cast<int *>(context);
    return false;
  };
  zelvo::GatheredRows rows(zelvo::GatherSink{failing, &calls});
  ASSERT_TRUE(rows.Reserve(100000, head.data(), head.size()));
  EXPECT_TRUE(rows.Made());  // only gathered
  EXPECT_TRUE(rows.Made());
  // The head and two rows come to 200054 bytes, under a block; the third row brings 300054, past
  // 262144.
  EXPECT_FALSE(rows.Made());  // the first block goes out and fails
  EXPECT_FALSE(rows.Repeated());
  EXPECT_FALSE(rows.Made());
  EXPECT_FALSE(rows.Finish());
  // Still one call: after the failure the later rows and Finish return false without trying the
  // sink again.
  EXPECT_EQ(calls, 1);
}

TEST(GatheredRows, RowsTooShortOrTooLongForAGatheredBlockAreRefused) {
  std::vector<uint8_t> head(54, 1);
  RecordingFile file;
  zelvo::GatheredRows rows(zelvo::GatherSink{Record, &file});
  // A refused Reserve leaves the object usable, as the last call on the same one succeeds. A row
  // of exactly one block is the longest accepted here.
  EXPECT_FALSE(rows.Reserve(zelvo::kMinGatheredStride - 4, head.data(), head.size()));
  EXPECT_FALSE(rows.Reserve(kBlock + 4, head.data(), head.size()));
  EXPECT_TRUE(rows.Reserve(kBlock, head.data(), head.size()));
}

}  // namespace
