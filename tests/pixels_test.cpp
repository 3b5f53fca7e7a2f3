// SPDX-License-Identifier: MIT
// Destination pixels against the plain reference of the nearest-pixel rule.
#include <gtest/gtest.h>

#include "test_support.h"

namespace zelvo_test {
namespace {

struct PixelCase {
  const char *name;
  int32_t width, height, percent;
  SourceLayout layout;
};

void PrintTo(const PixelCase &c, std::ostream *out) {
  *out << c.name;
}

class PixelsTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelsTest, MatchTheReference) {
  const PixelCase &c = GetParam();
  TempFolder folder;
  const Pixels source = PatternPixels(c.width, c.height, static_cast<uint32_t>(c.percent));
  WriteBytes(folder / "in.bmp", EncodeBmp(source, c.layout));
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", c.percent), ZELVO_STATUS_DONE);

  const auto file = ReadBytes(folder / "out.bmp");
  const Pixels out = DecodeDestination(file);
  const int32_t newWidth =
      static_cast<int32_t>(static_cast<float>(c.width) * (static_cast<float>(c.percent) * 0.01f));
  const int32_t newHeight =
      static_cast<int32_t>(static_cast<float>(c.height) * (static_cast<float>(c.percent) * 0.01f));
  ASSERT_EQ(out.width, newWidth);
  ASSERT_EQ(out.height, newHeight);
  const Pixels expected = ReferenceResize(source, newWidth, newHeight);
  for (int32_t y = 0; y < newHeight; ++y) {
    for (int32_t x = 0; x < newWidth; ++x) {
      const size_t at = (static_cast<size_t>(y) * newWidth + x) * 3;
      ASSERT_TRUE(
          std::equal(out.bgr.begin() + at, out.bgr.begin() + at + 3, expected.bgr.begin() + at))
          << "pixel (" << x << ", " << y << ") from the top";
    }
  }

  // Row filler is zero, never what the source or memory held.
  const size_t stride = (static_cast<size_t>(newWidth) * 3 + 3) / 4 * 4;
  for (int32_t row = 0; row < newHeight; ++row) {
    for (size_t i = static_cast<size_t>(newWidth) * 3; i < stride; ++i) {
      ASSERT_EQ(file[54 + row * stride + i], 0) << "row " << row << " byte " << i;
    }
  }
}

SourceLayout TopDown() {
  SourceLayout layout;
  layout.topDown = true;
  return layout;
}

SourceLayout WithColourTableAndGap() {
  SourceLayout layout;
  layout.colourTable = 3;
  layout.gap = 5;
  return layout;
}

SourceLayout WithoutLastFiller() {
  SourceLayout layout;
  layout.dropLastFiller = true;
  return layout;
}

// 54 header bytes + 3995 + two 16-byte rows + the last row's 15 pixel bytes:
// the file ends on a page boundary right after its last pixel. The stretch
// moves pixels in 4-byte loads; one past that pixel would leave the file's
// mapping, and faults wherever nothing is mapped after it.
SourceLayout EndingOnAPage() {
  SourceLayout layout;
  layout.gap = 3995;
  layout.dropLastFiller = true;
  return layout;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PixelsTest,
    ::testing::Values(PixelCase{"Same", 7, 5, 100, {}}, PixelCase{"Half", 9, 7, 50, {}},
                      PixelCase{"Third", 13, 11, 33, {}}, PixelCase{"Double", 5, 3, 200, {}},
                      PixelCase{"OneAndHalf", 7, 7, 150, {}}, PixelCase{"Uneven", 11, 3, 170, {}},
                      PixelCase{"ToOnePixel", 3, 3, 50, {}}, PixelCase{"OnePixelUp", 1, 1, 700, {}},
                      PixelCase{"OneColumnTall", 1, 9, 250, {}},
                      PixelCase{"OneRowWide", 9, 1, 40, {}},
                      PixelCase{"TopDownHalf", 8, 6, 50, TopDown()},
                      PixelCase{"TopDownDouble", 5, 4, 200, TopDown()},
                      PixelCase{"TableAndGap", 6, 5, 120, WithColourTableAndGap()},
                      PixelCase{"LastFillerMissing", 5, 3, 100, WithoutLastFiller()},
                      PixelCase{"EndingOnAPageDouble", 5, 3, 200, EndingOnAPage()},
                      PixelCase{"EndingOnAPageUneven", 5, 3, 170, EndingOnAPage()}),
    [](const auto &test) { return std::string(test.param.name); });

TEST(PixelsRule, CentreOnABorderGoesToTheLowerPixel) {
  // 4 columns onto 6: the centre of destination column 1 falls at
  // (2*1 + 1) * 4 / (2*6) = 1.0, exactly on the border of source columns
  // 0 and 1, and takes column 0.
  TempFolder folder;
  Pixels source;
  source.width = 4;
  source.height = 1;
  source.bgr = {0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0, 40};
  WriteBytes(folder / "in.bmp", EncodeBmp(source));
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", 150), ZELVO_STATUS_DONE);
  const Pixels out = DecodeDestination(ReadBytes(folder / "out.bmp"));
  ASSERT_EQ(out.width, 6);
  ASSERT_EQ(out.height, 1);
  std::vector<int> reds;
  for (int32_t x = 0; x < out.width; ++x) {
    reds.push_back(out.bgr[static_cast<size_t>(x) * 3 + 2]);
  }
  EXPECT_EQ(reds, (std::vector<int>{10, 10, 20, 30, 30, 40}));
}

}  // namespace
}  // namespace zelvo_test
