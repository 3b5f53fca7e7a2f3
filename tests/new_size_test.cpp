// SPDX-License-Identifier: MIT
// The new size in single precision, seen through the files it produces.
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

namespace zelvo_test {
namespace {

struct SizeCase {
  int32_t width, height, percent;
  int32_t newWidth, newHeight;
  uint32_t fileSize;
};

void PrintTo(const SizeCase &c, std::ostream *out) {
  *out << c.width << "x" << c.height << " at " << c.percent << "%";
}

class NewSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(NewSizeTest, WritesTheSizeInEveryField) {
  const SizeCase c = GetParam();
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(c.width, c.height)));
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", c.percent), ZELVO_STATUS_DONE);

  const auto out = ReadBytes(folder / "out.bmp");
  const uint32_t stride = (3 * static_cast<uint32_t>(c.newWidth) + 3) / 4 * 4;
  ASSERT_EQ(out.size(), c.fileSize);
  EXPECT_EQ(GetU32(out, 2), c.fileSize);                                    // bfSize
  EXPECT_EQ(static_cast<int32_t>(GetU32(out, 18)), c.newWidth);             // biWidth
  EXPECT_EQ(static_cast<int32_t>(GetU32(out, 22)), c.newHeight);            // biHeight
  EXPECT_EQ(GetU32(out, 34), stride * static_cast<uint32_t>(c.newHeight));  // biSizeImage

  // Everything else in the headers is fixed, whatever the source said.
  std::vector<uint8_t> fixed(out.begin(), out.begin() + 54);
  PutU32(fixed, 2, 0);
  PutU32(fixed, 18, 0);
  PutU32(fixed, 22, 0);
  PutU32(fixed, 34, 0);
  const std::vector<uint8_t> expected = {
      'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,         // file header
      40,  0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 1, 0, 24, 0,  // size .. bit count
      0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0,  // compression .. y resolution
      0,   0,   0, 0, 0, 0, 0, 0};                           // colour counts
  EXPECT_EQ(fixed, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SinglePrecisionTable, NewSizeTest,
    ::testing::Values(SizeCase{640, 480, 50, 320, 240, 230454},
                      SizeCase{640, 480, 100, 640, 480, 921654},
                      SizeCase{640, 480, 10, 63, 47, 9078}, SizeCase{640, 480, 1, 6, 4, 134},
                      SizeCase{100, 100, 10, 9, 9, 306}, SizeCase{100, 100, 99, 98, 98, 29062},
                      SizeCase{100, 100, 101, 101, 101, 30758},
                      SizeCase{300, 300, 33, 98, 98, 29062}, SizeCase{101, 99, 50, 50, 49, 7502},
                      SizeCase{7, 7, 150, 10, 10, 374}, SizeCase{7, 7, 200, 14, 14, 670},
                      SizeCase{3, 3, 50, 1, 1, 58}, SizeCase{7, 5, 10, 0, 0, 54},
                      // One side may reach zero alone; the file keeps the other.
                      SizeCase{1, 40, 50, 0, 20, 54}, SizeCase{40, 1, 50, 20, 0, 54},
                      SizeCase{5, 5, 0, 0, 0, 54}),
    [](const ::testing::TestParamInfo<SizeCase> &test) {
      const SizeCase &c = test.param;
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "_at_" +
             std::to_string(c.percent);
    });

TEST(NewSizeConstant, OnePercentIsTheSinglePrecisionConstant) {
  // The rule is written in terms of this exact float; a compiler or CPU
  // that rounds it otherwise would give other sizes.
  const float onePercent = 0.01f;
  uint32_t bits = 0;
  std::memcpy(&bits, &onePercent, sizeof bits);
  EXPECT_EQ(bits, 0x3C23D70Au);
}

}  // namespace
}  // namespace zelvo_test
