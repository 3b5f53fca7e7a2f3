// SPDX-License-Identifier: MIT
#include "core/bitmap_records.h"

#include <cstring>

#include "core/checked_size.h"
#include "core/little_endian.h"

namespace zelvo {

// Each field is loaded from its own packed offset because bfSize starts at byte 2, where a plain
// copy into the naturally aligned struct would misplace it. All 14 bytes must be present, and the
// values are not judged here.
void DecodeFileHeader(const uint8_t bytes[kFileHeaderSize], BITMAPFILEHEADER *header) {
  std::memset(header, 0, sizeof *header);
  header->bfType = LoadU16(bytes + 0);
  header->bfSize = LoadU32(bytes + 2);
  header->bfReserved1 = LoadU16(bytes + 6);
  header->bfReserved2 = LoadU16(bytes + 8);
  header->bfOffBits = LoadU32(bytes + 10);
}

// Width and height are loaded as signed: in this format a negative height marks rows stored top
// first.
void DecodeInfoHeader(const uint8_t bytes[kInfoHeaderSize], BITMAPINFOHEADER *header) {
  std::memset(header, 0, sizeof *header);
  header->biSize = LoadU32(bytes + 0);
  header->biWidth = LoadI32(bytes + 4);
  header->biHeight = LoadI32(bytes + 8);
  header->biPlanes = LoadU16(bytes + 12);
  header->biBitCount = LoadU16(bytes + 14);
  header->biCompression = LoadU32(bytes + 16);
  header->biSizeImage = LoadU32(bytes + 20);
  header->biXPelsPerMeter = LoadI32(bytes + 24);
  header->biYPelsPerMeter = LoadI32(bytes + 28);
  header->biClrUsed = LoadU32(bytes + 32);
  header->biClrImportant = LoadU32(bytes + 36);
}

// The five stores cover all 14 bytes without a gap, so the buffer needs no clearing first.
void EncodeFileHeader(const BITMAPFILEHEADER &header, uint8_t bytes[kFileHeaderSize]) {
  StoreU16(bytes + 0, header.bfType);
  StoreU32(bytes + 2, header.bfSize);
  StoreU16(bytes + 6, header.bfReserved1);
  StoreU16(bytes + 8, header.bfReserved2);
  StoreU32(bytes + 10, header.bfOffBits);
}

void EncodeInfoHeader(const BITMAPINFOHEADER &header, uint8_t bytes[kInfoHeaderSize]) {
  StoreU32(bytes + 0, header.biSize);
  StoreI32(bytes + 4, header.biWidth);
  StoreI32(bytes + 8, header.biHeight);
  StoreU16(bytes + 12, header.biPlanes);
  StoreU16(bytes + 14, header.biBitCount);
  StoreU32(bytes + 16, header.biCompression);
  StoreU32(bytes + 20, header.biSizeImage);
  StoreI32(bytes + 24, header.biXPelsPerMeter);
  StoreI32(bytes + 28, header.biYPelsPerMeter);
  StoreU32(bytes + 32, header.biClrUsed);
  StoreU32(bytes + 36, header.biClrImportant);
}

bool DestinationPixelArraySize(int32_t width, int32_t height, uint32_t *size) {
  // Negatives must go before the casts below, which would turn them into huge unsigned values.
  if (width < 0 || height < 0) {
    return false;
  }
  // bfSize = 54 + stride * height must fit in 32 bits.
  const uint64_t limit = UINT32_MAX - kHeadersSize;
  uint64_t bytes = 0;
  // A 5 x 2 image has a stride of 16 (15 bytes and one of filler), so 32 bytes in all. On failure
  // *size is left untouched.
  if (!CheckedMultiply(RowStride(static_cast<uint64_t>(width)), static_cast<uint64_t>(height),
                       limit, &bytes)) {
    return false;
  }
  *size = static_cast<uint32_t>(bytes);
  return true;
}

void BuildDestinationInfoHeader(int32_t width, int32_t height, uint32_t pixelArraySize,
                                BITMAPINFOHEADER *header) {
  // Resolution and colour counts stay zero.
  std::memset(header, 0, sizeof *header);
  header->biSize = kInfoHeaderSize;
  header->biWidth = width;
  // Never negative after the size check, so the rows are declared bottom-up.
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = pixelArraySize;
}

void BuildDestinationFileHeader(uint32_t pixelArraySize, BITMAPFILEHEADER *header) {
  std::memset(header, 0, sizeof *header);
  header->bfType = kBitmapSignature;
  // Cannot wrap, since the size check left room for the headers: 32 pixel bytes give 86.
  header->bfSize = kHeadersSize + pixelArraySize;
  // Pixels follow the headers directly, with no palette between.
  header->bfOffBits = kHeadersSize;
}

}  // namespace zelvo
