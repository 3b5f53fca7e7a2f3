// SPDX-License-Identifier: MIT
// Destination pixels against the plain reference on sizes that cross the
// boundaries of the stretch's runs of source rows, of its bands of
// destination rows and of the pieces wide rows are made in, for bottom-up
// and top-down sources, from a file and through a pipe.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "test_support.h"

namespace zelvo_test {
namespace {

struct BandCase {
  const char *name;
  int32_t width, height, percent;
};

void PrintTo(const BandCase &c, std::ostream *out) {
  *out << c.name;
}

int32_t NewSide(int32_t side, int32_t percent) {
  return static_cast<int32_t>(static_cast<float>(side) * (static_cast<float>(percent) * 0.01f));
}

// The pixels of a destination file against the reference, and its row
// filler zero.
void ExpectReference(const std::vector<uint8_t> &file, const Pixels &expected, const char *how) {
  const Pixels out = DecodeDestination(file);
  ASSERT_EQ(out.width, expected.width) << how;
  ASSERT_EQ(out.height, expected.height) << how;
  EXPECT_TRUE(out.bgr == expected.bgr) << how << ": pixels differ from the reference";
  const size_t rowBytes = static_cast<size_t>(expected.width) * 3;
  const size_t stride = (rowBytes + 3) / 4 * 4;
  for (size_t row = 0; row < static_cast<size_t>(expected.height); ++row) {
    for (size_t i = rowBytes; i < stride; ++i) {
      ASSERT_EQ(file[54 + row * stride + i], 0) << how << ": filler of row " << row;
    }
  }
}

#if !defined(_WIN32)
// Resizes what a pipe delivers, as a caller reading from another process.
int32_t ResizeFromPipe(const std::vector<uint8_t> &bytes, const fs::path &destination,
                       int32_t percent) {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  std::thread writer([&] {
    // The resize stops reading after the last row it samples.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = write(ends[1], bytes.data() + done, bytes.size() - done);
      if (put <= 0) {
        break;
      }
      done += static_cast<size_t>(put);
    }
    close(ends[1]);
  });
  const int32_t status =
      Resize(fs::path("/dev/fd/" + std::to_string(ends[0])), destination, percent);
  close(ends[0]);
  writer.join();
  return status;
}
#endif

class BandsTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandsTest, MatchTheReferenceInEveryOrder) {
  const BandCase &c = GetParam();
  const Pixels source = PatternPixels(c.width, c.height, static_cast<uint32_t>(c.percent));
  const Pixels expected =
      ReferenceResize(source, NewSide(c.width, c.percent), NewSide(c.height, c.percent));
  TempFolder folder;
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    SourceLayout layout;
    layout.topDown = topDown;
    const auto bytes = EncodeBmp(source, layout);
    WriteBytes(folder / "in.bmp", bytes);
    ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", c.percent), ZELVO_STATUS_DONE);
    ExpectReference(ReadBytes(folder / "out.bmp"), expected, "from a file");
#if !defined(_WIN32)
    ASSERT_EQ(ResizeFromPipe(bytes, folder / "piped.bmp", c.percent), ZELVO_STATUS_DONE);
    ExpectReference(ReadBytes(folder / "piped.bmp"), expected, "through a pipe");
#endif
  }
}

// Runs hold 256 KiB of source rows and bands 256 KiB of destination rows;
// rows wider than either are made in pieces.
INSTANTIATE_TEST_SUITE_P(Boundaries, BandsTest,
                         ::testing::Values(
                             // 300-byte rows: a run holds 873, a band 580 of the 452-byte rows.
                             BandCase{"ManyRunsAndBands", 100, 3000, 150},
                             // Sampled rows 4200 bytes apart with a row between: each read singly.
                             BandCase{"RowsFarApart", 1400, 30, 70},
                             // A 264000-byte row is more than a run: rows are made in
                             // two pieces of 8737 and 63 columns, each sampled from its
                             // own span of the source row.
                             BandCase{"RowWiderThanARun", 88000, 30, 10},
                             // 300000-byte source rows, pieces of 43689 destination
                             // columns: two spans of each sampled row.
                             BandCase{"PiecesHalf", 100000, 5, 50},
                             // 300000-byte destination rows: pieces of 87380 columns
                             // (whole 2-column periods, so every piece has one map),
                             // each row alike its neighbour made once and written twice.
                             BandCase{"PiecesDouble", 50000, 4, 200},
                             // Kept at its width: 256 KiB of a row ends inside pixel
                             // 87381, so a piece ends on the pixel before it.
                             BandCase{"PiecesKept", 90000, 3, 100},
                             // Rows of five pieces, the columns between sampled ones
                             // at a piece's edge never read; uneven in both sides.
                             BandCase{"PiecesSparse", 400000, 8, 13},
                             BandCase{"PiecesUneven", 100001, 3, 170},
                             // Bands of 14 rows of 18000 bytes; each source row makes 2 or 3
                             // destination rows, some of them on both sides of a band's edge.
                             BandCase{"RepeatedRowsDouble", 3000, 40, 200},
                             BandCase{"RepeatedRowsTriple", 2000, 30, 300},
                             // Kept at its size: whole bands read in one go.
                             BandCase{"KeptSize", 1001, 700, 100}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(Bands, PixelsOverlappingTheHeadersComeOutTheSameFromAFileAndAPipe) {
  const Pixels source = PatternPixels(6, 4);
  for (const uint32_t offset : {0u, 20u, 53u}) {
    SCOPED_TRACE(offset);
    auto bytes = EncodeBmp(source);
    PutU32(bytes, 10, offset);
    TempFolder folder;
    WriteBytes(folder / "in.bmp", bytes);
    ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", 100), ZELVO_STATUS_DONE);
    // Row r of the file starts at offset + 20 * r: the first rows are
    // header bytes, as they lie in the file.
    const Pixels out = DecodeDestination(ReadBytes(folder / "out.bmp"));
    ASSERT_EQ(out.bgr.size(), size_t{6 * 4 * 3});
    const size_t bottomRow = 3 * 6 * 3;  // the file's first row is the image's bottom
    for (size_t i = 0; i < 18; ++i) {
      ASSERT_EQ(out.bgr[bottomRow + i], bytes[offset + i]) << "byte " << i;
    }
#if !defined(_WIN32)
    ASSERT_EQ(ResizeFromPipe(bytes, folder / "piped.bmp", 100), ZELVO_STATUS_DONE);
    EXPECT_EQ(ReadBytes(folder / "piped.bmp"), ReadBytes(folder / "out.bmp"));
#endif
  }
}

}  // namespace
}  // namespace zelvo_test
