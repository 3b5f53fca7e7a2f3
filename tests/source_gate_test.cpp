// SPDX-License-Identifier: MIT
// Which sources are refused and with which status; a refusal never touches
// the destination.
#include <gtest/gtest.h>

#include <functional>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotOpened = ZELVO_STATUS_SOURCE_NOT_OPENED;
constexpr int32_t kTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
constexpr int32_t kRefused = ZELVO_STATUS_SOURCE_REFUSED;

const std::vector<uint8_t> kOldDestination = {'o', 'l', 'd', '\n'};

struct SourceCase {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> edit;
  int32_t percent;
  int32_t status;
};

void PrintTo(const SourceCase &c, std::ostream *out) {
  *out << c.name;
}

void SetI32(std::vector<uint8_t> &file, size_t offset, int32_t value) {
  PutU32(file, offset, static_cast<uint32_t>(value));
}

std::vector<SourceCase> SourceCases() {
  return {
      {"PlainSource", [](auto &) {}, 50, kDone},
      {"BitCount8", [](auto &f) { PutU16(f, 28, 8); }, 50, kRefused},
      {"BitCount32", [](auto &f) { PutU16(f, 28, 32); }, 50, kRefused},
      {"Compression1", [](auto &f) { PutU32(f, 30, 1); }, 50, kRefused},
      {"Compression2", [](auto &f) { PutU32(f, 30, 2); }, 50, kRefused},
      {"Compression3", [](auto &f) { PutU32(f, 30, 3); }, 50, kRefused},
      {"ClrUsedAlone", [](auto &f) { PutU32(f, 46, 256); }, 50, kDone},
      {"ClrImportantAlone", [](auto &f) { PutU32(f, 50, 5); }, 50, kDone},
      {"BothColourCounts",
       [](auto &f) {
         PutU32(f, 46, 256);
         PutU32(f, 50, 5);
       },
       50, kRefused},
      // Fields the gate does not judge.
      {"NoSignature",
       [](auto &f) {
         f[0] = 'X';
         f[1] = 'Y';
       },
       50, kDone},
      {"OtherInfoSize", [](auto &f) { PutU32(f, 14, 12345); }, 50, kDone},
      {"ZeroPlanes", [](auto &f) { PutU16(f, 26, 0); }, 50, kDone},
      {"WrongFileSize", [](auto &f) { PutU32(f, 2, 7); }, 50, kDone},
      // Sizes and scales that have no sound result.
      {"NegativePercent", [](auto &) {}, -1, kRefused},
      {"MostNegativePercent", [](auto &) {}, INT32_MIN, kRefused},
      {"NegativeWidth", [](auto &f) { SetI32(f, 18, -6); }, 50, kRefused},
      {"MostNegativeHeight", [](auto &f) { SetI32(f, 22, INT32_MIN); }, 50, kRefused},
      {"NewSizePastTheFormat", [](auto &) {}, INT32_MAX, kRefused},
      {"NewWidthPastInt32", [](auto &f) { SetI32(f, 18, 200); }, INT32_MAX, kRefused},
      // 41449 x 34540, 55 bytes past what bfSize holds; 690816% fits.
      {"FirstSizePastTheFormat", [](auto &) {}, 690817, kRefused},
      {"ZeroPercent", [](auto &) {}, 0, kDone},
      // Hostile sides. A zero side needs no pixels and gives a 54-byte file;
      // a small side reads its rows at its own stride from bfOffBits.
      {"WidthZero", [](auto &f) { SetI32(f, 18, 0); }, 100, kDone},
      {"WidthOne", [](auto &f) { SetI32(f, 18, 1); }, 100, kDone},
      {"WidthMinusOne", [](auto &f) { SetI32(f, 18, -1); }, 100, kRefused},
      {"WidthInt32Max", [](auto &f) { SetI32(f, 18, INT32_MAX); }, 100, kRefused},
      // The new size fits here; the file holds none of the rows it claims.
      {"WidthInt32MaxAtOnePercent", [](auto &f) { SetI32(f, 18, INT32_MAX); }, 1, kRefused},
      {"WidthInt32Min", [](auto &f) { SetI32(f, 18, INT32_MIN); }, 100, kRefused},
      {"HeightZero", [](auto &f) { SetI32(f, 22, 0); }, 100, kDone},
      {"HeightOne", [](auto &f) { SetI32(f, 22, 1); }, 100, kDone},
      {"HeightMinusOne", [](auto &f) { SetI32(f, 22, -1); }, 100, kDone},
      {"HeightInt32Max", [](auto &f) { SetI32(f, 22, INT32_MAX); }, 100, kRefused},
      {"HeightInt32MaxAtOnePercent", [](auto &f) { SetI32(f, 22, INT32_MAX); }, 1, kRefused},
      {"HeightInt32MinAtZeroPercent", [](auto &f) { SetI32(f, 22, INT32_MIN); }, 0, kRefused},
      {"BothSidesZero",
       [](auto &f) {
         SetI32(f, 18, 0);
         SetI32(f, 22, 0);
       },
       100, kDone},
      // Pixels the file does not hold.
      {"OneRowMissing", [](auto &f) { f.resize(f.size() - 20); }, 50, kRefused},
      {"HeightLies", [](auto &f) { SetI32(f, 22, 7); }, 50, kRefused},
      {"PixelsPastTheEnd", [](auto &f) { PutU32(f, 10, static_cast<uint32_t>(f.size())); }, 50,
       kRefused},
      {"PixelOffsetHuge", [](auto &f) { PutU32(f, 10, 0xFFFFFFFFu); }, 50, kRefused},
      // bfOffBits is not judged: the pixels are read wherever it points, the
      // headers included, as long as every row is inside the file. The file
      // is 54 + 5 rows of 20 bytes, the last row's 2 filler bytes optional.
      {"PixelOffsetZero", [](auto &f) { PutU32(f, 10, 0); }, 100, kDone},
      {"PixelOffsetInsideHeaders", [](auto &f) { PutU32(f, 10, 20); }, 100, kDone},
      {"PixelOffsetLastThatFits", [](auto &f) { PutU32(f, 10, 56); }, 100, kDone},
      {"PixelOffsetOneTooFar", [](auto &f) { PutU32(f, 10, 57); }, 100, kRefused},
      {"PixelOffsetPastTheEnd", [](auto &f) { PutU32(f, 10, static_cast<uint32_t>(f.size()) + 1); },
       100, kRefused},
      {"HugeClaimInSmallFile",
       [](auto &f) {
         SetI32(f, 18, 30000);
         SetI32(f, 22, 30000);
       },
       100, kRefused},
      {"HugeClaimIn100Bytes",
       [](auto &f) {
         SetI32(f, 18, 30000);
         SetI32(f, 22, 30000);
         f.resize(100);
       },
       100, kRefused},
  };
}

class SourceGateTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceGateTest, StatusAndDestination) {
  const SourceCase &c = GetParam();
  TempFolder folder;
  // 6 x 5: stride 20, so the last row's 2 filler bytes are distinct.
  auto source = EncodeBmp(PatternPixels(6, 5));
  c.edit(source);
  WriteBytes(folder / "in.bmp", source);
  WriteBytes(folder / "old.bmp", kOldDestination);

  EXPECT_EQ(Resize(folder / "in.bmp", folder / "old.bmp", c.percent), c.status);
  EXPECT_EQ(Resize(folder / "in.bmp", folder / "new.bmp", c.percent), c.status);
  if (c.status == kDone) {
    EXPECT_EQ(ReadBytes(folder / "old.bmp"), ReadBytes(folder / "new.bmp"));
  } else {
    EXPECT_EQ(ReadBytes(folder / "old.bmp"), kOldDestination);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bmp", "old.bmp"}));
  }
  EXPECT_EQ(ReadBytes(folder / "in.bmp"), source);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceGateTest, ::testing::ValuesIn(SourceCases()),
                         [](const auto &test) { return std::string(test.param.name); });

// The pixels a file's headers claim, read the plain way: |biHeight| rows of
// biWidth pixels at the row stride from bfOffBits, bottom-up unless the
// height is negative.
Pixels PixelsAsClaimed(const std::vector<uint8_t> &file) {
  Pixels pixels;
  pixels.width = static_cast<int32_t>(GetU32(file, 18));
  const int32_t height = static_cast<int32_t>(GetU32(file, 22));
  pixels.height = height < 0 ? -height : height;
  const size_t offset = GetU32(file, 10);
  const size_t stride = (static_cast<size_t>(pixels.width) * 3 + 3) / 4 * 4;
  for (int32_t y = 0; y < pixels.height; ++y) {
    const size_t row = static_cast<size_t>(height < 0 ? y : pixels.height - 1 - y);
    for (size_t i = 0; i < static_cast<size_t>(pixels.width) * 3; ++i) {
      pixels.bgr.push_back(file.at(offset + row * stride + i));
    }
  }
  return pixels;
}

struct ClaimCase {
  const char *name;
  std::function<void(std::vector<uint8_t> &)> edit;
  int32_t percent;  // 100 or 200, where the new size is exact
};

void PrintTo(const ClaimCase &c, std::ostream *out) {
  *out << c.name;
}

class AcceptedHostileHeaderTest : public ::testing::TestWithParam<ClaimCase> {};

// What the accepted odd headers give: the image the headers describe,
// read from the file's bytes, scaled like any other.
TEST_P(AcceptedHostileHeaderTest, GivesTheImageTheHeadersDescribe) {
  const ClaimCase &c = GetParam();
  TempFolder folder;
  auto source = EncodeBmp(PatternPixels(6, 5));
  c.edit(source);
  WriteBytes(folder / "in.bmp", source);
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", c.percent), kDone);

  const Pixels claimed = PixelsAsClaimed(source);
  const Pixels expected =
      ReferenceResize(claimed, claimed.width * c.percent / 100, claimed.height * c.percent / 100);
  const Pixels out = DecodeDestination(ReadBytes(folder / "out.bmp"));
  EXPECT_EQ(out.width, expected.width);
  EXPECT_EQ(out.height, expected.height);
  EXPECT_EQ(out.bgr, expected.bgr);
}

INSTANTIATE_TEST_SUITE_P(Headers, AcceptedHostileHeaderTest,
                         ::testing::ValuesIn(std::vector<ClaimCase>{
                             {"WidthZero", [](auto &f) { SetI32(f, 18, 0); }, 200},
                             {"WidthOne", [](auto &f) { SetI32(f, 18, 1); }, 200},
                             {"HeightZero", [](auto &f) { SetI32(f, 22, 0); }, 200},
                             {"HeightOne", [](auto &f) { SetI32(f, 22, 1); }, 200},
                             {"HeightMinusOne", [](auto &f) { SetI32(f, 22, -1); }, 200},
                             {"PixelOffsetZero", [](auto &f) { PutU32(f, 10, 0); }, 100},
                             {"PixelOffsetInsideHeaders", [](auto &f) { PutU32(f, 10, 20); }, 200},
                             {"PixelOffsetLastThatFits", [](auto &f) { PutU32(f, 10, 56); }, 100},
                         }),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(SourceStatus, EveryTruncationOfAValidFile) {
  TempFolder folder;
  const auto whole = EncodeBmp(PatternPixels(3, 2));  // stride 12: 54 + 24 bytes
  WriteBytes(folder / "old.bmp", kOldDestination);
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    WriteBytes(folder / "in.bmp", std::vector<uint8_t>(whole.begin(), whole.begin() + length));
    // Up to 14 bytes there is no file header; up to 54 no info header; past
    // that the last row's filler may be missing, but no pixel.
    const int32_t expected = length < 14 ? kTooShort : length < 54 + 12 + 9 ? kRefused : kDone;
    EXPECT_EQ(Resize(folder / "in.bmp", folder / "old.bmp", 100), expected);
    if (expected != kDone) {
      EXPECT_EQ(ReadBytes(folder / "old.bmp"), kOldDestination);
    }
  }
}

TEST(SourceStatus, MissingOrUnnamableSource) {
  TempFolder folder;
  WriteBytes(folder / "old.bmp", kOldDestination);
  const PathString destination = ToPathString(folder / "old.bmp");
  const PathString missing = ToPathString(folder / "missing.bmp");
  const ZelvoPathChar unpaired[] = {'a', 0xD800, 'b', 0};
  const ZelvoPathChar loneLow[] = {0xDC00, 0};

  EXPECT_EQ(BitmapResize(missing.c_str(), destination.c_str(), 50), kNotOpened);
  EXPECT_EQ(BitmapResize(nullptr, destination.c_str(), 50), kNotOpened);
  EXPECT_EQ(BitmapResize(unpaired, destination.c_str(), 50), kNotOpened);
  EXPECT_EQ(BitmapResize(loneLow, destination.c_str(), 50), kNotOpened);
  // A folder cannot be read as a file, wherever it opens.
  EXPECT_EQ(BitmapResize(ToPathString(folder.path()).c_str(), destination.c_str(), 50), kNotOpened);
  // A refused source wins over a destination that could not be written.
  EXPECT_EQ(BitmapResize(missing.c_str(), nullptr, 50), kNotOpened);
  EXPECT_EQ(ReadBytes(folder / "old.bmp"), kOldDestination);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.bmp"});
}

TEST(SourceStatus, TenByteSourceIsTooShort) {
  TempFolder folder;
  WriteBytes(folder / "in.bmp", std::vector<uint8_t>(10, 'B'));
  EXPECT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", 50), kTooShort);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"in.bmp"});
}

}  // namespace
}  // namespace zelvo_test
