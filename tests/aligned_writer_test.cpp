// SPDX-License-Identifier: MIT
// The writer that gathers bands into aligned blocks: every byte handed in
// reaches its place once, in any order, and writes in file order up or
// down come out as whole 256 KiB blocks at multiples of 256 KiB.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/aligned_writer.h"

namespace {

// Drives the writer through an in-memory sink and judges it by what that sink was handed. Bytes go
// in two ways: copied with Write, or made in place by asking for a Span, filling it and calling
// Made. Both start with Reserve, which takes the file's size and its 54-byte head; spans need
// ReserveSpans as well. Finish comes last, and the recorded bytes and writes are compared after
// it. Two tests swap in a sink that refuses, to see how one failure carries over to later calls.
constexpr uint64_t kBlock = uint64_t{256} << 10;

// Both bytes and times must be sized to the whole file before the first write: Record indexes them
// by file offset and does not grow them.
struct RecordingFile {
  std::vector<uint8_t> bytes;
  std::vector<int> times;  // how often each byte was written
  std::vector<std::pair<uint64_t, uint64_t>> writes;
};

bool Record(void *context, uint64_t offset, const uint8_t *data, size_t size) {
  auto *file = static_cast<RecordingFile *>(context);
  file->writes.emplace_back(offset, size);
  for (size_t i = 0; i < size; ++i) {
    file->bytes[offset + i] = data[i];
    ++file->times[offset + i];
  }
  return true;
}

enum class Order { kUp, kDown, kTwoRowsAlternating, kShuffled };

// The [offset, offset + size) pieces after the 54-byte head, in order.
std::vector<std::pair<uint64_t, uint64_t>> Pieces(uint64_t fileSize, uint64_t piece, Order order) {
  std::vector<std::pair<uint64_t, uint64_t>> pieces;
  for (uint64_t at = 54; at < fileSize; at += piece) {
    // The last piece is cut at the file's end: 1800054 bytes in pieces of 240000 give seven whole
    // pieces and one of 120000.
    pieces.emplace_back(at, std::min(piece, fileSize - at));
  }
  if (order == Order::kDown) {
    std::reverse(pieces.begin(), pieces.end());
  } else if (order == Order::kTwoRowsAlternating) {
    std::vector<std::pair<uint64_t, uint64_t>> mixed;
    // Rounded up, so an odd count leaves its extra piece in the first half: five pieces come out
    // as 0, 3, 1, 4, 2.
    const size_t half = (pieces.size() + 1) / 2;
    for (size_t i = 0; i < half; ++i) {
      mixed.push_back(pieces[i]);
      if (half + i < pieces.size()) {
        mixed.push_back(pieces[half + i]);
      }
    }
    pieces = mixed;
  } else if (order == Order::kShuffled) {
    // The seed is fixed, so an order that fails comes back on the next run.
    std::mt19937 random(7);
    std::shuffle(pieces.begin(), pieces.end(), random);
  }
  return pieces;
}

TEST(AlignedWriter, EveryByteReachesItsPlaceOnceAndFileOrderGivesWholeBlocks) {
  const uint64_t sizes[] = {64, kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 54, 1800054};
  const uint64_t pieceSizes[] = {1, 240000, kBlock, 100003, 3 * kBlock};
  const Order orders[] = {Order::kUp, Order::kDown, Order::kTwoRowsAlternating, Order::kShuffled};
  for (const uint64_t fileSize : sizes) {
    for (const uint64_t piece : pieceSizes) {
      if (piece == 1 && fileSize > 2 * kBlock) {
        continue;  // a byte at a time: the small files say enough
      }
      for (const Order order : orders) {
        SCOPED_TRACE("file " + std::to_string(fileSize) + ", pieces of " + std::to_string(piece) +
                     ", order " + std::to_string(static_cast<int>(order)));
        std::vector<uint8_t> expected(fileSize);
        for (uint64_t i = 0; i < fileSize; ++i) {
          // The i / 7 term keeps blocks from looking alike: i * 131 alone repeats every 256 bytes,
          // and a block sent to its neighbour's place would then compare equal.
          expected[i] = static_cast<uint8_t>(i * 131 + i / 7);
        }
        RecordingFile file;
        file.bytes.assign(fileSize, 0);
        file.times.assign(fileSize, 0);
        zelvo::AlignedWriter writer(zelvo::WriteSink{Record, &file});
        // The head goes in here alone, since the pieces start at 54; the check on times covers it
        // too.
        ASSERT_TRUE(writer.Reserve(fileSize, expected.data(), 54));
        writer.SetDownward(order == Order::kDown);
        for (const auto &[offset, size] : Pieces(fileSize, piece, order)) {
          ASSERT_TRUE(writer.Write(offset, expected.data() + offset, size));
        }
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(file.bytes, expected);
        EXPECT_TRUE(
            std::all_of(file.times.begin(), file.times.end(), [](int n) { return n == 1; }));
        if (order == Order::kUp || order == Order::kDown) {
          // Rounded up for the part block at the end: 262145 bytes take two writes, the second a
          // single byte at 262144. The mixed orders are held only to the content and once-each
          // checks above.
          EXPECT_EQ(file.writes.size(), (fileSize + kBlock - 1) / kBlock);
          for (const auto &[offset, size] : file.writes) {
            EXPECT_EQ(offset % kBlock, 0u);
            EXPECT_TRUE(size == kBlock || offset + size == fileSize) << size << " at " << offset;
          }
        }
      }
    }
  }
}

// Bands of rows made in the writer's block come out as whole aligned
// blocks holding every byte once, and the last row made stays readable
// where Held says, across every block sent.
TEST(AlignedWriter, BandsMadeInTheBlockComeOutWholeAndKeepTheirLastRow) {
  struct Shape {
    uint64_t stride;
    uint64_t rows;
    uint64_t bandRows;
  };
  // The head shifts rows off the block grid, so even a row of 262144 bytes lies across a boundary.
  // No band here is larger than one block.
  const Shape shapes[] = {{4, 3, 1},      {12000, 700, 21}, {48000, 40, 5},  {24000, 31, 10},
                          {262144, 5, 1}, {262140, 4, 1},   {100004, 17, 2}, {8, 100000, 32768}};
  for (const Shape &shape : shapes) {
    SCOPED_TRACE("rows of " + std::to_string(shape.stride) + ", bands of " +
                 std::to_string(shape.bandRows));
    const uint64_t fileSize = 54 + shape.stride * shape.rows;
    std::vector<uint8_t> expected(fileSize);
    for (uint64_t i = 0; i < fileSize; ++i) {
      expected[i] = static_cast<uint8_t>(i * 131 + i / 7);
    }
    RecordingFile file;
    file.bytes.assign(fileSize, 0);
    file.times.assign(fileSize, 0);
    zelvo::AlignedWriter writer(zelvo::WriteSink{Record, &file});
    ASSERT_TRUE(writer.Reserve(fileSize, expected.data(), 54));
    const size_t bandBytes = static_cast<size_t>(shape.stride * shape.bandRows);
    // Room for the largest band, and the length of the row read back through Held.
    ASSERT_TRUE(writer.ReserveSpans(bandBytes, static_cast<size_t>(shape.stride)));
    // With 31 rows and bands of up to 10, the bands take 1 to 7 rows, 28 in all, and the last is
    // cut to 3.
    for (uint64_t row = 0, band = 0; row < shape.rows; ++band) {
      // Bands of one row up to the most, in turn.
      const uint64_t rows = std::min(1 + band % shape.bandRows, shape.rows - row);
      const uint64_t offset = 54 + row * shape.stride;
      const size_t size = static_cast<size_t>(rows * shape.stride);
      uint8_t *span = writer.Span(offset, size);
      ASSERT_NE(span, nullptr);
      std::copy(expected.begin() + offset, expected.begin() + offset + size, span);
      ASSERT_TRUE(writer.Made(offset, size));
      const uint64_t lastRow = offset + size - shape.stride;
      // Asked after Made, which may just have sent the block the row was made in.
      const uint8_t *held = writer.Held(lastRow);
      ASSERT_TRUE(std::equal(held, held + shape.stride, expected.begin() + lastRow));
      row += rows;
    }
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(file.bytes, expected);
    EXPECT_TRUE(std::all_of(file.times.begin(), file.times.end(), [](int n) { return n == 1; }));
    EXPECT_EQ(file.writes.size(), (fileSize + kBlock - 1) / kBlock);
    for (const auto &[offset, size] : file.writes) {
      EXPECT_EQ(offset % kBlock, 0u);
      EXPECT_TRUE(size == kBlock || offset + size == fileSize) << size << " at " << offset;
    }
  }
}

TEST(AlignedWriter, NoSpanForWritesDownTheFileOrPastTheRoomReserved) {
  RecordingFile file;
  file.bytes.assign(4 * kBlock, 0);
  file.times.assign(4 * kBlock, 0);
  std::vector<uint8_t> head(54, 1);
  zelvo::AlignedWriter writer(zelvo::WriteSink{Record, &file});
  ASSERT_TRUE(writer.Reserve(4 * kBlock, head.data(), 54));
  // Must come before ReserveSpans, which is what makes spans available.
  EXPECT_EQ(writer.Span(54, 100), nullptr);  // no room reserved
  ASSERT_TRUE(writer.ReserveSpans(1000, 100));
  EXPECT_EQ(writer.Span(54, 1001), nullptr);
  EXPECT_NE(writer.Span(54, 1000), nullptr);
  writer.SetDownward(true);
  // The same request succeeded just above; only the direction has changed.
  EXPECT_EQ(writer.Span(54, 1000), nullptr);
}

TEST(AlignedWriter, AFailedWriteFailsEveryLaterOne) {
  int calls = 0;
  // Captures nothing, so it converts to a plain function pointer; the count travels through
  // context instead.
  auto failing = [](void *context, uint64_t, const uint8_t *, size_t) {
    ++*static_cast<int *>(context);
    return false;
  };
  std::vector<uint8_t> bytes(3 * kBlock, 1);
  zelvo::AlignedWriter writer(zelvo::WriteSink{failing, &calls});
  ASSERT_TRUE(writer.Reserve(bytes.size(), bytes.data(), 54));
  EXPECT_TRUE(writer.Write(54, bytes.data() + 54, 1000));  // only gathered
  // The first 1054 bytes fit in a block; this piece runs to 525342, past two block ends, so the
  // sink is called and refuses.
  EXPECT_FALSE(writer.Write(1054, bytes.data() + 1054, 2 * kBlock));
  EXPECT_FALSE(writer.Write(1054 + 2 * kBlock, bytes.data(), 10));
  EXPECT_FALSE(writer.Finish());
  // One call in all: after the refusal neither the rest of that piece, the next Write nor Finish
  // reaches the sink.
  EXPECT_EQ(calls, 1);
}

TEST(AlignedWriter, AFailedWriteFailsEveryLaterSpanMade) {
  int calls = 0;
  auto failing = [](void *context, uint64_t, const uint8_t *, size_t) {
    ++*static_cast<int *>(context);
    return false;
  };
  std::vector<uint8_t> head(54, 1);
  zelvo::AlignedWriter writer(zelvo::WriteSink{failing, &calls});
  ASSERT_TRUE(writer.Reserve(4 * kBlock, head.data(), 54));
  ASSERT_TRUE(writer.ReserveSpans(200000, 100000));
  uint64_t offset = 54;
  // The first span ends at 200054, inside the first block, so nothing is sent yet. The second ends
  // at 400054, past 262144, and meets the refusal; the later two fail because of it.
  const bool results[] = {true, false, false, false};
  for (const bool expected : results) {
    uint8_t *span = writer.Span(offset, 200000);
    // Span still gives room after the failure; Made and Finish are what report it.
    ASSERT_NE(span, nullptr);
    std::fill(span, span + 200000, uint8_t{2});
    EXPECT_EQ(writer.Made(offset, 200000), expected);
    offset += 200000;
  }
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(calls, 1);
}

}  // namespace
