// SPDX-License-Identifier: MIT
// Where the destination goes and what a failure leaves there.
#include <gtest/gtest.h>

#include "test_support.h"

namespace zelvo_test {
namespace {

// Runs resizes against a real temporary folder and checks the returned status, the bytes at the
// destination and the names left in the folder. Each test gets a fresh fixture holding a 10 x 8
// source image, whose encoded bytes are kept so that a test can tell whether the source was
// touched. Comparing the full name list also catches stray files that a call leaves beside its
// destination.
constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

class DestinationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = EncodeBmp(PatternPixels(10, 8));
    WriteBytes(folder_ / "in.bmp", source_);
  }
  TempFolder folder_;
  std::vector<uint8_t> source_;
};

TEST_F(DestinationTest, UnwritableDestinationsReturnFourAndLeaveNoTrace) {
  WriteBytes(folder_ / "file", kOld);
  fs::create_directory(folder_ / "folder");
  WriteBytes(folder_ / "folder" / "inside", kOld);
  const PathString source = ToPathString(folder_ / "in.bmp");
  // 0xDBFF is a high surrogate that needs a low one after it; here the terminator follows, so the
  // name is not valid UTF-16.
  const ZelvoPathChar unpaired[] = {'o', 'u', 't', 0xDBFF, 0};

  EXPECT_EQ(Resize(folder_ / "in.bmp", folder_ / "missing" / "out.bmp", 50), kNotWritten);
  EXPECT_EQ(Resize(folder_ / "in.bmp", folder_ / "file" / "out.bmp", 50), kNotWritten);
  EXPECT_EQ(Resize(folder_ / "in.bmp", folder_ / "folder", 50), kNotWritten);
  EXPECT_EQ(BitmapResize(source.c_str(), nullptr, 50), kNotWritten);
  EXPECT_EQ(BitmapResize(source.c_str(), unpaired, 50), kNotWritten);

  // The list names only the top level, so the file inside the folder is read back separately
  // below.
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"file", "folder", "in.bmp"}));
  EXPECT_EQ(ReadBytes(folder_ / "file"), kOld);
  EXPECT_EQ(ReadBytes(folder_ / "folder" / "inside"), kOld);
  EXPECT_EQ(ReadBytes(folder_ / "in.bmp"), source_);
}

TEST_F(DestinationTest, ReplacesAnExistingFileWhole) {
  WriteBytes(folder_ / "out.bmp", std::vector<uint8_t>(100000, 0x77));
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "out.bmp", 50), kDone);
  // 5 x 4 pixels: 15 bytes a row padded to 16, four rows, plus 54 of headers make 118. Overwriting
  // without truncating would leave 100000.
  EXPECT_EQ(ReadBytes(folder_ / "out.bmp").size(), 54u + 16u * 4u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

TEST_F(DestinationTest, SourceReplacedInPlace) {
  // The copy, made while the source is intact, is the reference for the in-place call.
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "copy.bmp", 200), kDone);
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "in.bmp", 200), kDone);
  EXPECT_EQ(ReadBytes(folder_ / "in.bmp"), ReadBytes(folder_ / "copy.bmp"));
  // And again, from the file just written.
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "in.bmp", 50), kDone);
  // 10 x 8 doubled to 20 x 16 and then halved must give back the starting pixels exactly.
  EXPECT_EQ(DecodeDestination(ReadBytes(folder_ / "in.bmp")).bgr, PatternPixels(10, 8).bgr);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"copy.bmp", "in.bmp"}));
}

TEST_F(DestinationTest, NonAsciiPaths) {
  // Latin, CJK and an astral character (a surrogate pair in UTF-16).
  const fs::path folder = folder_ / fs::u8path(u8"d\u00e9j\u00e0 \u5199\u771f");
  fs::create_directory(folder);
  const fs::path source = folder / fs::u8path(u8"\U0001F5BC image.bmp");
  const fs::path destination = folder / fs::u8path(u8"petit \U0001F600.bmp");
  WriteBytes(source, source_);
  ASSERT_EQ(Resize(source, destination, 50), kDone);
  EXPECT_EQ(DecodeDestination(ReadBytes(destination)).width, 5);
  EXPECT_TRUE(fs::exists(destination));
}

}  // namespace
}  // namespace zelvo_test
