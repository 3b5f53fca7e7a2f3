// SPDX-License-Identifier: MIT
// File names that are not UTF-8, as old archives hold them in Latin-1:
// given in UTF-16 with each such byte as U+DC80..U+DCFF, they reach the
// very bytes on disk, for a source, a destination and a folder on the way.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotOpened = ZELVO_STATUS_SOURCE_NOT_OPENED;

PathString Utf16Of(const std::string &ascii) {
  return PathString(ascii.begin(), ascii.end());
}

TEST(ByteNames, LatinOneNamesAreResizedAndWritten) {
  TempFolder folder;
  const std::vector<uint8_t> source = EncodeBmp(PatternPixels(8, 6));
  WriteBytes(folder / "plain.bmp", source);
  ASSERT_EQ(Resize(folder / "plain.bmp", folder / "plain-half.bmp", 50), kDone);
  const std::vector<uint8_t> half = ReadBytes(folder / "plain-half.bmp");
  // An ASCII folder path, then names as their bytes and as the UTF-16 given.
  const PathString base = Utf16Of(folder.path().string() + "/");
  const struct {
    const char *what;
    std::string sourceBytes;
    PathString sourceName;
    std::string destinationBytes;
    PathString destinationName;
  } cases[] = {
      {"Latin-1 source and destination", "caf\xE9.bmp", u"caf\xDCE9.bmp", "r\xE9sum\xE9.bmp",
       u"r\xDCE9sum\xDCE9.bmp"},
      {"UTF-8 beside Latin-1", "\xC3\xA9t\xE9.bmp", u"\u00E9t\xDCE9.bmp", "\xFF.bmp",
       u"\xDCFF.bmp"},
      {"a Latin-1 folder", "plain.bmp", u"plain.bmp", "dossi\xE9/copie.bmp",
       u"dossi\xDCE9/copie.bmp"},
  };
  fs::create_directory(folder / "dossi\xE9");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder / c.sourceBytes, source);
    const PathString from = base + c.sourceName;
    const PathString to = base + c.destinationName;
    ASSERT_EQ(BitmapResize(from.c_str(), to.c_str(), 50), kDone);
    EXPECT_EQ(ReadBytes(folder / c.destinationBytes), half);
  }
  // Replacing a Latin-1 name keeps it one file.
  const PathString again = base + u"caf\xDCE9.bmp";
  ASSERT_EQ(BitmapResize(again.c_str(), again.c_str(), 50), kDone);
  EXPECT_EQ(ReadBytes(folder / "caf\xE9.bmp"), half);
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"caf\xE9.bmp", "dossi\xE9", "plain-half.bmp", "plain.bmp",
                                      "r\xE9sum\xE9.bmp", "\xC3\xA9t\xE9.bmp", "\xFF.bmp"}));
  // The escaped form names the byte, not the character: the UTF-8 name
  // "café.bmp" is another file, which does not exist.
  const PathString other = base + u"caf\u00E9.bmp";
  EXPECT_EQ(BitmapResize(other.c_str(), (base + u"x.bmp").c_str(), 50), kNotOpened);
}

}  // namespace
}  // namespace zelvo_test
