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
      // Pixels the file does not hold.
      {"OneRowMissing", [](auto &f) { f.resize(f.size() - 20); }, 50, kRefused},
      {"HeightLies", [](auto &f) { SetI32(f, 22, 7); }, 50, kRefused},
      {"PixelsPastTheEnd", [](auto &f) { PutU32(f, 10, static_cast<uint32_t>(f.size())); }, 50,
       kRefused},
      {"PixelOffsetHuge", [](auto &f) { PutU32(f, 10, 0xFFFFFFFFu); }, 50, kRefused},
      {"HugeClaimInSmallFile",
       [](auto &f) {
         SetI32(f, 18, 30000);
         SetI32(f, 22, 30000);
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
