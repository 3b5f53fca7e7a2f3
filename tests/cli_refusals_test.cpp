// SPDX-License-Identifier: MIT
// Why a file was refused (status 2 or 3), as the tool says it: the
// library's judgement of the header's fields with their numbers, and a
// file of another format named by its signature; the same words in both
// forms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

using Bytes = std::vector<uint8_t>;

// An 8 x 6 source: 54 bytes of headers and 6 rows of 24 bytes.
Bytes Source() {
  return EncodeBmp(PatternPixels(8, 6));
}

// Pads the signature with zeros to 80 bytes, past the 54 that BMP headers take, so the file is not
// just a few stray bytes. A signature with a NUL inside must come as a std::string with its
// length, since a plain literal would end at the NUL.
Bytes Signature(const std::string &start) {
  Bytes bytes(start.begin(), start.end());
  bytes.resize(80, 0);
  return bytes;
}

// The names within one list must differ: CheckBothForms leaves every source in one folder for the
// batch, so a second file of the same name would replace the first.
struct RefusalCase {
  const char *name;  // the source's file name
  std::function<Bytes()> make;
  std::string says;  // the line after "zelvo-resize: NAME: "
};

// Starts with a space so that it can follow a reason directly. FILE and NEW.bmp are expected word
// for word, not replaced by paths.
const std::string kConvert =
    " (ImageMagick 7: magick FILE -type truecolor -alpha off NEW.bmp; ImageMagick 6: convert FILE "
    "-type truecolor -alpha off NEW.bmp)";

// Each case spoils a good source in one respect, so the line expected can have only that cause.
// The offsets count from the start of the file, 14 bytes before the info header.
std::vector<RefusalCase> HeaderCases() {
  return {
      {"alpha.bmp",
       [] {
         Bytes b = Source();
         // Only the depth changes. At 32 bits the pixels would need 54 + 6 * 32 = 246 bytes and
         // the file has 198, yet the depth is the reason expected, not the length.
         PutU16(b, 28, 32);
         return b;
       },
       "32 bits per pixel; only 24-bit BMP files are resized" + kConvert},
      {"palette.bmp",
       [] {
         Bytes b = Source();
         PutU16(b, 28, 8);
         return b;
       },
       "8 bits per pixel; only 24-bit BMP files are resized" + kConvert},
      {"rle.bmp",
       [] {
         Bytes b = Source();
         PutU32(b, 30, 1);
         return b;
       },
       "compressed (RLE8); only uncompressed BMP files are resized" + kConvert},
      {"colours.bmp",
       [] {
         Bytes b = Source();
         // Two different values, so a message that swapped the counts would fail.
         PutU32(b, 46, 5);
         PutU32(b, 50, 3);
         return b;
       },
       "both colour counts are set (biClrUsed 5, biClrImportant 3), which is refused"},
      {"mirror.bmp",
       [] {
         Bytes b = Source();
         PutU32(b, 18, static_cast<uint32_t>(-8));
         return b;
       },
       "a negative width (-8)"},
      {"tall.bmp",
       [] {
         Bytes b = Source();
         // The lowest 32-bit signed value: a negative height means rows stored top down, but this
         // one has no positive counterpart in 32 bits.
         PutU32(b, 22, 0x80000000u);
         return b;
       },
       "a height of -2147483648, which has no size"},
      {"cut.bmp",
       [] {
         Bytes b = Source();
         // Leaves the headers whole and 46 of the 144 pixel bytes.
         b.resize(100);
         return b;
       },
       "cut short: 100 bytes of the 198 its 8 x 6 pixels need"},
      {"header.bmp",
       [] {
         Bytes b = Source();
         // Ends 16 bytes into the 40-byte info header, after the width and height.
         b.resize(30);
         return b;
       },
       "cut short: 30 bytes of the 54 its headers need"},
      {"two.bmp",
       [] {
         return Bytes{'B', 'M'};
       },
       "only 2 bytes; a BMP file starts with a 14-byte file header"},
      {"empty.bmp", [] { return Bytes{}; }, "empty; a BMP file starts with a 14-byte file header"},
  };
}

std::vector<RefusalCase> SignatureCases() {
  return {
      {"png.bmp", [] { return Signature("\x89PNG\r\n\x1A\n"); },
       std::string("a PNG image, not a BMP file") + kConvert},
      {"jpeg.bmp", [] { return Signature("\xFF\xD8\xFF\xE0"); },
       std::string("a JPEG image, not a BMP file") + kConvert},
      {"gif.bmp", [] { return Signature("GIF89a"); },
       std::string("a GIF image, not a BMP file") + kConvert},
      {"tiff.bmp", [] { return Signature(std::string("II*\0", 4)); },
       std::string("a TIFF image, not a BMP file") + kConvert},
      {"webp.bmp", [] { return Signature(std::string("RIFF\x40\0\0\0WEBP", 12)); },
       std::string("a WebP image, not a BMP file") + kConvert},
      {"os2.bmp",
       [] {
         // An OS/2 1.x file: a 12-byte header of 16-bit fields, black pixels.
         Bytes b(14 + 12 + 6 * 24, 0);
         b[0] = 'B';
         b[1] = 'M';
         PutU32(b, 2, static_cast<uint32_t>(b.size()));
         // The pixels start right after the headers, 14 + 12 = 26.
         PutU32(b, 10, 26);
         PutU32(b, 14, 12);
         // Width and height take two bytes each here, where a Windows header has a four-byte
         // width.
         PutU16(b, 18, 8);
         PutU16(b, 20, 6);
         PutU16(b, 22, 1);
         PutU16(b, 24, 24);
         return b;
       },
       "an OS/2 BMP file; only Windows BMP files are resized" + kConvert},
      {"text.bmp", [] { return Signature("hello, world\n"); },
       "not a BMP file (it does not start with \"BM\")"},
  };
}

// Each case alone in the single-file form, then all of them in one batch.
void CheckBothForms(const std::vector<RefusalCase> &cases) {
  TempFolder folder;
  fs::create_directory(folder / "in");
  fs::create_directory(folder / "out");
  Arguments batch = {"-qp50", "-o", Arg(folder / "out")};
  for (const RefusalCase &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = folder / "in" / c.name;
    WriteBytes(source, c.make());
    const std::string line = "zelvo-resize: " + Arg(source) + ": " + c.says + "\n";
    const ToolRun single = RunTool({Arg(source), Arg(folder / "x.bmp"), "50"}, folder);
    EXPECT_EQ(single.exitCode, 1);
    // The whole of standard error is compared, so the single form may add nothing to the line. The
    // batch reports on every source, so there each line is only searched for.
    EXPECT_EQ(single.err, line);
    batch.push_back(Arg(source));
  }
  const ToolRun many = RunTool(batch, folder);
  EXPECT_EQ(many.exitCode, 1);
  for (const RefusalCase &c : cases) {
    const std::string line = "zelvo-resize: " + Arg(folder / "in" / c.name) + ": " + c.says + "\n";
    EXPECT_NE(many.err.find(line), std::string::npos) << line << many.err;
  }
  EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(folder / "x.bmp"));
}

TEST(Refusals, TheHeadersFieldsWithTheirNumbers) {
  CheckBothForms(HeaderCases());
}

TEST(Refusals, AFileOfAnotherFormatByItsSignature) {
  CheckBothForms(SignatureCases());
}

TEST(Refusals, ANewSizeTooLargeForTheFormat) {
  TempFolder folder;
  WriteBytes(folder / "a.bmp", Source());
  // 2000000000 percent of 8 x 6 is 160000000 x 120000000 pixels, far past 4 GiB.
  const ToolRun run = RunTool({Arg(folder / "a.bmp"), Arg(folder / "x.bmp"), "2000000000"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // rfind from position 0 can match only at the start, so this checks a prefix. The size printed
  // between the two checked parts is left open.
  EXPECT_EQ(run.err.rfind("zelvo-resize: " + Arg(folder / "a.bmp") + ": the new size, ", 0), 0u)
      << run.err;
  EXPECT_NE(run.err.find(", is too large for a BMP file (4 GiB at most)\n"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace zelvo_test
