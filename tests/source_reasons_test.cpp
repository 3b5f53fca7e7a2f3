// SPDX-License-Identifier: MIT
// Why a source is refused, from the one judgement the library and the tool
// share (zelvo_core): for each refusal, the library's status, the reason
// the judgement gives for the file's first bytes, and the message for it.
#include <gtest/gtest.h>

#include <functional>

#include "core/source_explanation.h"
#include "core/source_judgement.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

using zelvo::SourceRefusal;

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
constexpr int32_t kRefused = ZELVO_STATUS_SOURCE_REFUSED;

// Ends the messages where a converter could help: unsupported depths, compressed files, OS/2 files
// and images of other formats. Cut-short files, bad sizes or percents, a bare bit count of 0 and
// text that is no image go without it. FILE and NEW.bmp are literal words, as the explanation is
// given bytes and never a file name.
const std::string kConvert =
    " (ImageMagick 7: magick FILE -type truecolor -alpha off NEW.bmp; ImageMagick 6: convert FILE "
    "-type truecolor -alpha off NEW.bmp)";

// One refusal told three ways: the status from the resize, the reason from the judgement and the
// text from the explanation. All three must change together when a rule changes.
struct ReasonCase {
  const char *name;
  // Takes the whole file by reference, so a case can change a field, cut the file or put another
  // in its place. The 154 bytes are 54 of headers and 5 rows of 20, each row being 18 bytes of
  // pixels and 2 of padding.
  std::function<void(std::vector<uint8_t> &)> edit;  // of a 6 x 5 source of 154 bytes
  int32_t percent;
  // Too short is for files under the 14 bytes of the file header; a file of 30 bytes is already
  // refused instead.
  int32_t status;
  SourceRefusal refusal;
  // Compared whole, so wording and punctuation count; empty where the source is taken.
  std::string message;
};

// GoogleTest finds this by its name and the argument's namespace. Without it a failing case would
// be printed as the raw bytes of the struct.
void PrintTo(const ReasonCase &c, std::ostream *out) {
  *out << c.name;
}

// Stores a signed field as its two's complement bits: -6 goes in as 4294967290, INT32_MIN as
// 2147483648.
void SetI32(std::vector<uint8_t> &file, size_t offset, int32_t value) {
  PutU32(file, offset, static_cast<uint32_t>(value));
}

// The file becomes these bytes, then zeros up to 60 bytes.
std::function<void(std::vector<uint8_t> &)> Becomes(const std::string &start) {
  // The text is captured by value because the returned function runs long after the argument is
  // gone.
  return [start](std::vector<uint8_t> &f) {
    f.assign(start.begin(), start.end());
    // 60 is past the 54 bytes of headers, so the file is not refused as cut short there. A
    // signature of up to 16 bytes leaves zeros at offset 28, a bit count of 0, which is why these
    // cases expect kBitCount.
    f.resize(60, 0);
  };
}

std::vector<ReasonCase> ReasonCases() {
  // A file without its "BM" is still taken when its fields are good, so the signature only chooses
  // the wording of a refusal. Where a file has several faults, the expected reason also fixes
  // which check comes first: a PNG with a negative percent is refused for its bit count.
  return {
      {"Taken", [](auto &) {}, 50, kDone, SourceRefusal::kNone, ""},
      {"TakenWithoutSignature", [](auto &f) { f[0] = 'X'; }, 50, kDone, SourceRefusal::kNone, ""},
      {"ZeroPercent", [](auto &) {}, 0, kDone, SourceRefusal::kNone, ""},
      {"Empty", [](auto &f) { f.clear(); }, 50, kTooShort, SourceRefusal::kFileHeaderCutShort,
       "empty; a BMP file starts with a 14-byte file header"},
      {"TenBytes", [](auto &f) { f.resize(10); }, 50, kTooShort, SourceRefusal::kFileHeaderCutShort,
       "only 10 bytes; a BMP file starts with a 14-byte file header"},
      {"OneByte", [](auto &f) { f.resize(1); }, 50, kTooShort, SourceRefusal::kFileHeaderCutShort,
       "only 1 byte; a BMP file starts with a 14-byte file header"},
      {"InsideTheInfoHeader", [](auto &f) { f.resize(30); }, 50, kRefused,
       SourceRefusal::kInfoHeaderCutShort, "cut short: 30 bytes of the 54 its headers need"},
      {"BitCount32", [](auto &f) { PutU16(f, 28, 32); }, 50, kRefused, SourceRefusal::kBitCount,
       "32 bits per pixel; only 24-bit BMP files are resized" + kConvert},
      {"BitCount8", [](auto &f) { PutU16(f, 28, 8); }, 50, kRefused, SourceRefusal::kBitCount,
       "8 bits per pixel; only 24-bit BMP files are resized" + kConvert},
      {"BitCount1", [](auto &f) { PutU16(f, 28, 1); }, 50, kRefused, SourceRefusal::kBitCount,
       "1 bit per pixel; only 24-bit BMP files are resized" + kConvert},
      {"BitCount0", [](auto &f) { PutU16(f, 28, 0); }, 50, kRefused, SourceRefusal::kBitCount,
       "0 bits per pixel; only 24-bit BMP files are resized"},
      {"EmbeddedJpeg",
       [](auto &f) {
         // Bit count and compression are both unacceptable here, and the bit count is the reason
         // expected. The compression value still matters to the message, which would otherwise be
         // the one for 0 bits per pixel.
         PutU16(f, 28, 0);
         PutU32(f, 30, 4);
       },
       50, kRefused, SourceRefusal::kBitCount,
       std::string("a BMP file holding a JPEG image; only uncompressed 24-bit BMP files are "
                   "resized") +
           kConvert},
      {"EmbeddedPng",
       [](auto &f) {
         PutU16(f, 28, 0);
         PutU32(f, 30, 5);
       },
       50, kRefused, SourceRefusal::kBitCount,
       std::string("a BMP file holding a PNG image; only uncompressed 24-bit BMP files are "
                   "resized") +
           kConvert},
      {"Rle8", [](auto &f) { PutU32(f, 30, 1); }, 50, kRefused, SourceRefusal::kCompressed,
       "compressed (RLE8); only uncompressed BMP files are resized" + kConvert},
      {"Rle4", [](auto &f) { PutU32(f, 30, 2); }, 50, kRefused, SourceRefusal::kCompressed,
       "compressed (RLE4); only uncompressed BMP files are resized" + kConvert},
      {"BitFields", [](auto &f) { PutU32(f, 30, 3); }, 50, kRefused, SourceRefusal::kCompressed,
       "compressed (BITFIELDS); only uncompressed BMP files are resized" + kConvert},
      {"UnknownMethod", [](auto &f) { PutU32(f, 30, 99); }, 50, kRefused,
       SourceRefusal::kCompressed,
       "compressed (method 99); only uncompressed BMP files are resized" + kConvert},
      {"BothColourCounts",
       [](auto &f) {
         // Either count alone would not show this rule. The two values differ, so a message that
         // swapped them would fail.
         PutU32(f, 46, 256);
         PutU32(f, 50, 5);
       },
       50, kRefused, SourceRefusal::kBothColourCounts,
       "both colour counts are set (biClrUsed 256, biClrImportant 5), which is refused"},
      {"NegativeWidth", [](auto &f) { SetI32(f, 18, -6); }, 50, kRefused,
       SourceRefusal::kNegativeWidth, "a negative width (-6)"},
      {"HeightInt32Min", [](auto &f) { SetI32(f, 22, INT32_MIN); }, 50, kRefused,
       SourceRefusal::kHeightWithoutSize, "a height of -2147483648, which has no size"},
      // Rows of 3 GB, which a 32-bit CPU addresses too, 2^31 - 1 of them.
      {"RowsPastAnyFile",
       [](auto &f) {
         // A row is 3000000000 bytes, already a multiple of 4 and below 2^32. All rows together
         // come to about 6.4e18 bytes, so the file is also far too short, but the claim itself has
         // to be the reason given.
         SetI32(f, 18, 1000000000);
         SetI32(f, 22, INT32_MAX);
       },
       50, kRefused, SourceRefusal::kRowsPastAnyFile,
       "its headers claim 1000000000 x 2147483647 pixels from offset 54, more than any file "
       "holds"},
      // 54 + 4 rows of 20 bytes + the last row's 18: 152 bytes.
      {"OneRowMissing", [](auto &f) { f.resize(f.size() - 20); }, 50, kRefused,
       SourceRefusal::kPixelsCutShort, "cut short: 134 bytes of the 152 its 6 x 5 pixels need"},
      {"PixelOffsetPastTheEnd", [](auto &f) { PutU32(f, 10, 1000); }, 50, kRefused,
       SourceRefusal::kPixelsCutShort, "cut short: 154 bytes of the 1098 its 6 x 5 pixels need"},
      {"NegativePercent", [](auto &) {}, -50, kRefused, SourceRefusal::kNegativePercent,
       "a negative percent (-50)"},
      {"MostNegativePercent", [](auto &) {}, INT32_MIN, kRefused, SourceRefusal::kNegativePercent,
       "a negative percent (-2147483648)"},
      // 41449 x 34540: 55 bytes past what bfSize holds.
      {"NewSizePastTheFormat", [](auto &) {}, 690817, kRefused, SourceRefusal::kNewSizeTooLarge,
       "the new size, 41449 x 34540, is too large for a BMP file (4 GiB at most)"},
      {"NewWidthPastInt32", [](auto &f) { f = EncodeBmp(PatternPixels(200, 1)); }, INT32_MAX,
       kRefused, SourceRefusal::kNewSizeTooLarge,
       "the new size, 4294967296 x 21474836, is too large for a BMP file (4 GiB at most)"},
      // Files of other formats, named by their signatures.
      {"Png", Becomes(std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)), 50, kRefused,
       SourceRefusal::kBitCount, std::string("a PNG image, not a BMP file") + kConvert},
      {"Jpeg", Becomes("\xFF\xD8\xFF\xE0"), 50, kRefused, SourceRefusal::kBitCount,
       std::string("a JPEG image, not a BMP file") + kConvert},
      {"Gif", Becomes("GIF89a"), 50, kRefused, SourceRefusal::kBitCount,
       std::string("a GIF image, not a BMP file") + kConvert},
      {"TiffLittleEndian", Becomes(std::string("II*\0", 4)), 50, kRefused, SourceRefusal::kBitCount,
       std::string("a TIFF image, not a BMP file") + kConvert},
      {"TiffBigEndian", Becomes(std::string("MM\0*", 4)), 50, kRefused, SourceRefusal::kBitCount,
       std::string("a TIFF image, not a BMP file") + kConvert},
      {"WebP", Becomes(std::string("RIFF\x30\0\0\0WEBPVP8 ", 16)), 50, kRefused,
       SourceRefusal::kBitCount, std::string("a WebP image, not a BMP file") + kConvert},
      // A 12-byte OS/2 header: 6 x 5, 1 plane, 24 bits, then the pixels.
      {"Os2Header",
       [](auto &f) {
         PutU32(f, 14, 12);
         PutU16(f, 18, 6);
         PutU16(f, 20, 5);
         PutU16(f, 22, 1);
         PutU16(f, 24, 24);
         // In the OS/2 layout the pixels start at offset 26, so this writes over pixel bytes. Read
         // as a Windows header they are the bit count, 32639, which makes the refusal certain; the
         // header size of 12 then gives the message its wording.
         PutU16(f, 28, 0x7F7F);
       },
       50, kRefused, SourceRefusal::kBitCount,
       "an OS/2 BMP file; only Windows BMP files are resized" + kConvert},
      {"NoSignatureAndRefused", Becomes("a file of text, not an image at all"), 50, kRefused,
       SourceRefusal::kBitCount, "not a BMP file (it does not start with \"BM\")"},
      // Past its header fields, a file of another kind is judged as any.
      {"PngWithNegativePercent", Becomes("\x89PNG\r\n\x1A\n"), -1, kRefused,
       SourceRefusal::kBitCount, std::string("a PNG image, not a BMP file") + kConvert},
  };
}

class SourceReasonTest : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(SourceReasonTest, StatusReasonAndMessage) {
  const ReasonCase &c = GetParam();
  TempFolder folder;
  auto source = EncodeBmp(PatternPixels(6, 5));
  c.edit(source);
  WriteBytes(folder / "in.bmp", source);
  // Runs before the file is read back, so the judgement below sees the source as the resize left
  // it.
  EXPECT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", c.percent), c.status);

  // What a program explaining the status reads: the first bytes, the length.
  const std::vector<uint8_t> bytes = ReadBytes(folder / "in.bmp");
  // Only the headers are handed over, with the full length beside them. That is enough to tell
  // missing rows: 134 bytes against the 152 needed, without looking at a pixel.
  const size_t size = bytes.size() < 54 ? bytes.size() : 54;
  const uint64_t length = bytes.size();
  zelvo::SourceJudgement judgement;
  EXPECT_EQ(zelvo::JudgeSourceStart(bytes.data(), size, &length, c.percent, &judgement),
            c.refusal == SourceRefusal::kNone);
  // The reason is checked for taken sources too, where it must be kNone.
  EXPECT_EQ(judgement.reason.refusal, c.refusal);
  EXPECT_EQ(zelvo::ExplainSourceStart(bytes.data(), size, &length, c.percent), c.message);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Sources, SourceReasonTest, ::testing::ValuesIn(ReasonCases()),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(SourceReason, AStreamIsJudgedOnItsHeadersAlone) {
  // A pipe has no length: the rows are found missing only as they are read.
  auto source = EncodeBmp(PatternPixels(6, 5));
  zelvo::SourceJudgement judgement;
  // A null length means unknown, not zero: the empty file above passes a pointer to 0 and is
  // refused.
  EXPECT_TRUE(zelvo::JudgeSourceStart(source.data(), 54, nullptr, 50, &judgement));
  EXPECT_EQ(judgement.newWidth, 3);
  // Half of 5 is 2.5, and the fraction is dropped.
  EXPECT_EQ(judgement.newHeight, 2);
  // 54 + 4 x 20 + 18: the padding after the last row is not required, though this source has it.
  EXPECT_EQ(judgement.source.requiredBytes, 152u);
}

}  // namespace
}  // namespace zelvo_test
