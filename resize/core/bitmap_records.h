// SPDX-License-Identifier: MIT
// The two header records of a BMP file and the layout of a 24-bit pixel
// array. Records are plain structs filled field by field; they are never
// read from or written to a file whole, only through Decode/Encode, which
// fix the packed little-endian layout of the format.
#ifndef ZELVO_RESIZE_CORE_BITMAP_RECORDS_H
#define ZELVO_RESIZE_CORE_BITMAP_RECORDS_H

#include <cstdint>

namespace zelvo {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

constexpr uint16_t kBitmapSignature = 0x4D42;  // the bytes 'B', 'M'
constexpr uint32_t BI_RGB = 0;

struct BITMAPFILEHEADER {
  uint16_t bfType;
  uint32_t bfSize;
  uint16_t bfReserved1;
  uint16_t bfReserved2;
  uint32_t bfOffBits;
};

struct BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};

void DecodeFileHeader(const uint8_t bytes[kFileHeaderSize], BITMAPFILEHEADER *header);
void DecodeInfoHeader(const uint8_t bytes[kInfoHeaderSize], BITMAPINFOHEADER *header);
void EncodeFileHeader(const BITMAPFILEHEADER &header, uint8_t bytes[kFileHeaderSize]);
void EncodeInfoHeader(const BITMAPINFOHEADER &header, uint8_t bytes[kInfoHeaderSize]);

// Bytes of one row of a 24-bit image: 3 * width rounded up to a multiple
// of 4. Exact for any width below 2^62.
inline uint64_t RowStride(uint64_t width) {
  return (3 * width + 3) / 4 * 4;
}

// Pixel array size of a width x height destination, when the file it makes
// (headers included) fits the format's unsigned 32-bit bfSize.
bool DestinationPixelArraySize(int32_t width, int32_t height, uint32_t *size);

// The records of a destination of the given size, which must have passed
// DestinationPixelArraySize.
void BuildDestinationInfoHeader(int32_t width, int32_t height, uint32_t pixelArraySize,
                                BITMAPINFOHEADER *header);
void BuildDestinationFileHeader(uint32_t pixelArraySize, BITMAPFILEHEADER *header);

}  // namespace zelvo

#endif
