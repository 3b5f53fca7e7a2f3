// SPDX-License-Identifier: MIT
// POSIX file names that are not UTF-8 carried in UTF-16 and back: a byte
// that starts no valid UTF-8 sequence is U+DC80..U+DCFF (file/unicode.h),
// every other unpaired surrogate has no name.
#include <gtest/gtest.h>

#include <string>

#include "file/unicode.h"

namespace zelvo {
namespace {

const struct {
  const char *what;
  std::string bytes;
  std::u16string text;
} kNames[] = {
    {"ASCII", "photo.bmp", u"photo.bmp"},
    {"UTF-8", "caf\xC3\xA9.bmp", u"caf\u00E9.bmp"},
    {"Latin-1", "caf\xE9.bmp", u"caf\xDCE9.bmp"},
    {"both", "\xC3\xA9\xE9", u"\u00E9\xDCE9"},
    {"four bytes", "\xF0\x9F\x96\xBC.bmp", u"\U0001F5BC.bmp"},
    {"lead at the end", "a\xC3", u"a\xDCC3"},
    {"sequence cut short", "\xE2\x82.bmp", u"\xDCE2\xDC82.bmp"},
    {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"lone continuation", "\x80x\xBF", u"\xDC80x\xDCBF"},
    {"highest bytes", "\xFE\xFF", u"\xDCFE\xDCFF"},
};

TEST(FileNames, BytesAndUtf16GoBothWays) {
  for (const auto &name : kNames) {
    SCOPED_TRACE(name.what);
    std::u16string text;
    ASSERT_TRUE(AppendFileNameAsUtf16(name.bytes.data(), name.bytes.size(), &text));
    EXPECT_EQ(text, name.text);
    std::string bytes;
    ASSERT_TRUE(AppendUtf16AsFileName(name.text.c_str(), &bytes));
    EXPECT_EQ(bytes, name.bytes);
  }
}

TEST(FileNames, OnlyEscapedBytesStandAlone) {
  // U+DC00..U+DC7F would be ASCII bytes, which are never escaped.
  for (const char16_t *text : {u"a\xD800", u"\xD800\xD800", u"a\xDBFF.bmp", u"\xDC7F", u"\xDC00",
                               u"\xDD00", u"\xDFFF", u"x\xDFFF\xD800"}) {
    std::string bytes;
    EXPECT_FALSE(AppendUtf16AsFileName(text, &bytes));
  }
  // Strict UTF-8, for text that is no file name, takes no escaped byte.
  std::string utf8;
  EXPECT_FALSE(AppendUtf16AsUtf8(u"caf\xDCE9", &utf8));
  // No name holds a NUL.
  std::u16string text;
  EXPECT_FALSE(AppendFileNameAsUtf16("a\0b", 3, &text));
}

}  // namespace
}  // namespace zelvo
