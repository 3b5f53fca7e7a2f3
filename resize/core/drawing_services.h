// Drawing services for the resize: an image loaded from a bitmap file,
// memory drawing surfaces, a 24-bit device-independent image whose pixels
// the caller reaches through a pointer, and the stretching block transfer.
// Handles own what they name and release it when they go.
#ifndef ZELVO_RESIZE_CORE_DRAWING_SERVICES_H
#define ZELVO_RESIZE_CORE_DRAWING_SERVICES_H

#include <cstdint>
#include <memory>

#include "core/bitmap_records.h"
#include "file/native_path.h"
#include "file/input_file.h"

namespace zelvo {

constexpr uint32_t SRCCOPY = 0x00CC0020;

enum class DrawStatus {
  kOk,
  kUnreadable,  // the file cannot be opened or read, is not 24-bit BI_RGB, or is short
  kChanged,     // the file no longer holds the headers it was judged by
  kNoMemory,
  kInvalid,  // arguments outside what the operation does
};

// 24-bit pixels, rows at a fixed stride, the top row first or last. A
// device-independent image holds its pixels in memory; an image loaded from
// a file holds the open file and its rows are read when a stretch needs
// them: rows far from any it samples are never read.
struct Image {
  int32_t width;
  int32_t height;  // always positive; the order of rows is bottomUp
  uint64_t stride;
  bool bottomUp;
  uint8_t *pixels;      // the first row in memory; null for an empty or loaded image
  ZeroedBuffer buffer;  // storage of a device-independent image
  InputFile file;       // where a loaded image's rows are read from
  uint64_t firstRowAt;  // offset in file of a loaded image's first row
};
using ImageHandle = std::unique_ptr<Image>;

// A memory drawing surface: reads from or draws into its selected image.
struct Surface {
  Image *selected;
};
using SurfaceHandle = std::unique_ptr<Surface>;

// Loads a 24-bit BI_RGB bitmap file whose first 54 bytes are the given
// headers, its pixels at bfOffBits, bottom-up or top-down; headerStream is
// the open those headers were read through. The file is opened again where
// it can be and must still begin with the same 54 bytes (kChanged
// otherwise); a pipe or other stream is read on through headerStream. A
// file of known length must hold every pixel row the headers claim (the
// filler after the last row may be missing); this is checked before
// anything is reserved. A stream found short later fails the stretch.
DrawStatus LoadBitmapFile(const NativePath &path, const uint8_t headers[kHeadersSize],
                          InputFile *headerStream, ImageHandle *image);

// Null when memory is short.
SurfaceHandle CreateMemorySurface();

// Makes image what surface reads from and draws into; returns the one it had.
Image *SelectIntoSurface(Surface *surface, Image *image);

// A zeroed 24-bit image of the header's size (negative height: top-down)
// whose pixel array is laid out as in a BMP file. *pixels is set to null
// first and to the pixel array on success; an image with a zero side has an
// empty pixel array and a null pointer.
DrawStatus CreateDeviceIndependentImage(Surface *surface, const BITMAPINFOHEADER &header,
                                        uint8_t **pixels, ImageHandle *image);

// Scales the source rectangle onto the destination rectangle, nearest pixel
// at pixel centres, replacing what the destination held (SRCCOPY is the
// only raster operation). Rectangles must lie inside their images; the
// source is an image loaded from a file. Each source row sampled is read
// once, in file order, sampled rows close together in one read with the
// rows between them; kUnreadable when a read fails or comes back short.
DrawStatus StretchBlockTransfer(Surface *destination, int32_t x, int32_t y, int32_t width,
                                int32_t height, Surface *source, int32_t sourceX, int32_t sourceY,
                                int32_t sourceWidth, int32_t sourceHeight,
                                uint32_t rasterOperation);

}  // namespace zelvo

#endif
