// SPDX-License-Identifier: MIT
#include "core/source_explanation.h"

#include <cstring>

#include "core/source_judgement.h"

namespace zelvo {

namespace {

// The conversion a refusal suggests, as a command for each ImageMagick
// that may be installed: 7 has magick, 6 (Debian's, among others) only
// convert. The options make any image it reads a file this library
// resizes: 24 bits per pixel (a palette, alpha or 16 bits expanded or
// dropped), uncompressed, a Windows info header.
struct ConversionCommand {
  const char *imageMagick;
  const char *program;
};
constexpr ConversionCommand kConversionCommands[] = {{"7", "magick"}, {"6", "convert"}};
constexpr char kConversionOptions[] = "-type truecolor -alpha off";

// " (ImageMagick 7: magick FILE -type truecolor -alpha off NEW.bmp;
// ImageMagick 6: convert FILE ...)".
std::string ConversionHint() {
  std::string hint;
  for (const ConversionCommand &command : kConversionCommands) {
    // An empty hint marks the first command, which opens the parenthesis closed after the loop;
    // with an empty table the hint would be a lone ")".
    hint += hint.empty() ? " (" : "; ";
    hint += std::string("ImageMagick ") + command.imageMagick + ": " + command.program + " FILE " +
            kConversionOptions + " NEW.bmp";
  }
  return hint + ")";
}

// The length is passed because a signature may hold zero bytes, as TIFF's do. The size is tested
// first, so memcmp never reads past the bytes given.
bool StartsWith(const uint8_t *bytes, size_t size, const char *signature, size_t length) {
  return size >= length && std::memcmp(bytes, signature, length) == 0;
}

// Signed, so a refused width of -5 keeps its minus sign.
std::string Number(int64_t value) {
  return std::to_string(static_cast<long long>(value));
}

std::string Count(uint64_t value) {
  return std::to_string(static_cast<unsigned long long>(value));
}

// "1 byte", "2 bytes".
std::string Bytes(uint64_t count) {
  return Count(count) + (count == 1 ? " byte" : " bytes");
}

// The source's sides, except for kNewSizeTooLarge, where JudgeNewSize has put the scaled sides in
// their place.
std::string Size(const SourceReason &reason) {
  return Count(reason.width) + " x " + Count(reason.height);
}

// Null for a method not listed, which CompressedText then gives by number.
const char *CompressionName(int64_t method) {
  switch (method) {
    case 1:
      return "RLE8";
    case 2:
      return "RLE4";
    case 3:
      return "BITFIELDS";
    case 4:
      return "JPEG";
    case 5:
      return "PNG";
    case 6:
      return "ALPHABITFIELDS";
    case 11:
      return "CMYK";
    case 12:
      return "CMYKRLE8";
    case 13:
      return "CMYKRLE4";
    default:
      return nullptr;
  }
}

// GateReason tests the bit count before the compression, so an RLE8 file of 8 bits per pixel is
// described here and not by CompressedText.
std::string BitCountText(int64_t bits, int64_t compression) {
  // A bit count of 0 leaves it to an embedded JPEG or PNG image.
  if (bits == 0 && (compression == 4 || compression == 5)) {
    return std::string("a BMP file holding a ") + (compression == 4 ? "JPEG" : "PNG") +
           " image; only uncompressed 24-bit BMP files are resized" + ConversionHint();
  }
  std::string text = Number(bits) + (bits == 1 ? " bit" : " bits") +
                     " per pixel; only 24-bit BMP files are resized";
  // Only these bit counts bring the conversion hint; a count such as 7 gets the bare sentence.
  if (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32) {
    return text + ConversionHint();
  }
  return text;
}

std::string CompressedText(int64_t method) {
  const char *name = CompressionName(method);
  // The null test must come before the conversion, as a std::string cannot be built from a null
  // pointer. Method 9 gives "compressed (method 9)".
  const std::string what = name != nullptr ? name : "method " + Number(method);
  return "compressed (" + what + "); only uncompressed BMP files are resized" + ConversionHint();
}

// The bytes needed are counted from the start of the file. For 2 x 2 pixels at offset 54, a row of
// 6 bytes has a stride of 8, so 54 + 8 + 6 = 68 are needed.
std::string CutShortText(const SourceReason &reason) {
  return "cut short: " + Bytes(reason.haveBytes) + " of the " + Count(reason.needBytes) +
         (reason.refusal == SourceRefusal::kInfoHeaderCutShort
              ? " its headers need"
              : " its " + Size(reason) + " pixels need");
}

// What the header's fields say, for a file that is a BMP file.
std::string FieldText(const SourceReason &reason) {
  switch (reason.refusal) {
    case SourceRefusal::kBitCount:
      return BitCountText(reason.value, reason.other);
    case SourceRefusal::kCompressed:
      return CompressedText(reason.value);
    case SourceRefusal::kBothColourCounts:
      return "both colour counts are set (biClrUsed " + Number(reason.value) + ", biClrImportant " +
             Number(reason.other) + "), which is refused";
    case SourceRefusal::kNegativeWidth:
      return "a negative width (" + Number(reason.value) + ")";
    case SourceRefusal::kHeightWithoutSize:
      return "a height of " + Number(reason.value) + ", which has no size";
    // A refusal with a case neither here nor in DescribeRefusal comes out as an empty text, which
    // callers of ExplainSourceStart take for an accepted file.
    default:
      return std::string();
  }
}

// The refusals that come from the header's fields, which mean nothing
// when the file is of another format.
bool FromHeaderFields(SourceRefusal refusal) {
  // kFileHeaderCutShort is not among them: an 8-byte file with the PNG signature is told as too
  // short, not as a PNG image.
  return refusal == SourceRefusal::kInfoHeaderCutShort || refusal == SourceRefusal::kBitCount ||
         refusal == SourceRefusal::kCompressed || refusal == SourceRefusal::kBothColourCounts ||
         refusal == SourceRefusal::kNegativeWidth || refusal == SourceRefusal::kHeightWithoutSize ||
         refusal == SourceRefusal::kRowsPastAnyFile;
}

std::string FormatText(SourceFormat format) {
  switch (format) {
    case SourceFormat::kPng:
      return std::string("a PNG image, not a BMP file") + ConversionHint();
    case SourceFormat::kJpeg:
      return std::string("a JPEG image, not a BMP file") + ConversionHint();
    case SourceFormat::kGif:
      return std::string("a GIF image, not a BMP file") + ConversionHint();
    case SourceFormat::kTiff:
      return std::string("a TIFF image, not a BMP file") + ConversionHint();
    case SourceFormat::kWebp:
      return std::string("a WebP image, not a BMP file") + ConversionHint();
    case SourceFormat::kOs2Bmp:
      return "an OS/2 BMP file; only Windows BMP files are resized" + ConversionHint();
    case SourceFormat::kUnknown:
      return "not a BMP file (it does not start with \"BM\")";
    case SourceFormat::kBmp:
      break;
  }
  return std::string();
}

}  // namespace

// Each test checks the size first, so a short or empty buffer matches nothing it is too short for
// and may end as kUnknown.
SourceFormat SniffSourceFormat(const uint8_t *bytes, size_t size) {
  if (StartsWith(bytes, size, "\x89PNG\r\n\x1A\n", 8)) {
    return SourceFormat::kPng;
  }
  if (StartsWith(bytes, size, "\xFF\xD8\xFF", 3)) {
    return SourceFormat::kJpeg;
  }
  if (StartsWith(bytes, size, "GIF87a", 6) || StartsWith(bytes, size, "GIF89a", 6)) {
    return SourceFormat::kGif;
  }
  // The number 42 ('*') as 16 bits after the byte-order mark: low byte first for "II", high byte
  // first for "MM".
  if (StartsWith(bytes, size, "II*\0", 4) || StartsWith(bytes, size, "MM\0*", 4)) {
    return SourceFormat::kTiff;
  }
  // RIFF also wraps other formats, such as WAV and AVI; the form type at bytes 8 to 11 tells them
  // apart, after a 4-byte length.
  if (StartsWith(bytes, size, "RIFF", 4) && size >= 12 && std::memcmp(bytes + 8, "WEBP", 4) == 0) {
    return SourceFormat::kWebp;
  }
  for (const char *os2 : {"BA", "CI", "CP", "IC", "PT"}) {
    if (StartsWith(bytes, size, os2, 2)) {
      return SourceFormat::kOs2Bmp;
    }
  }
  if (!StartsWith(bytes, size, "BM", 2)) {
    return SourceFormat::kUnknown;
  }
  // biSize, little-endian: OS/2 1.x headers are 12 bytes, OS/2 2.x 16 or 64.
  if (size >= 18) {
    // Each byte is widened to uint32_t before its shift, since a top byte of 128 or more shifted
    // by 24 would not fit an int. Bytes 40, 0, 0, 0 give 40, a Windows header.
    const uint32_t infoSize =
        static_cast<uint32_t>(bytes[14]) | static_cast<uint32_t>(bytes[15]) << 8 |
        static_cast<uint32_t>(bytes[16]) << 16 | static_cast<uint32_t>(bytes[17]) << 24;
    if (infoSize == 12 || infoSize == 16 || infoSize == 64) {
      return SourceFormat::kOs2Bmp;
    }
  }
  // A "BM" file of fewer than 18 bytes ends here too, so its refusal speaks of the missing bytes
  // and not of another format.
  return SourceFormat::kBmp;
}

std::string DescribeRefusal(const SourceReason &reason, SourceFormat format) {
  if (reason.refusal == SourceRefusal::kNone) {
    return std::string();
  }
  // This must come before the switch: the bytes of a PNG file read as header fields give a
  // meaningless bit count, which would otherwise be reported.
  if (format != SourceFormat::kBmp && FromHeaderFields(reason.refusal)) {
    return FormatText(format);
  }
  switch (reason.refusal) {
    case SourceRefusal::kFileHeaderCutShort:
      return (reason.haveBytes == 0 ? std::string("empty") : "only " + Bytes(reason.haveBytes)) +
             "; a BMP file starts with a 14-byte file header";
    case SourceRefusal::kInfoHeaderCutShort:
    case SourceRefusal::kPixelsCutShort:
      return CutShortText(reason);
    case SourceRefusal::kRowsPastAnyFile:
      // The value is bfOffBits here, as JudgeSource sets it.
      return "its headers claim " + Size(reason) + " pixels from offset " + Number(reason.value) +
             ", more than any file holds";
    case SourceRefusal::kNegativePercent:
      return "a negative percent (" + Number(reason.value) + ")";
    case SourceRefusal::kNewSizeTooLarge:
      return "the new size, " + Size(reason) + ", is too large for a BMP file (4 GiB at most)";
    default:
      return FieldText(reason);
  }
}

// When the file has them, bytes must hold at least both headers, because a smaller size is taken
// for a file cut short. With a null length, missing pixels are not noticed here.
std::string ExplainSourceStart(const uint8_t *bytes, size_t size, const uint64_t *length,
                               int32_t scalePercent) {
  // Left unset, as JudgeSourceStart clears it before anything else.
  SourceJudgement judgement;
  if (JudgeSourceStart(bytes, size, length, scalePercent, &judgement)) {
    return std::string();
  }
  return DescribeRefusal(judgement.reason, SniffSourceFormat(bytes, size));
}

}  // namespace zelvo
