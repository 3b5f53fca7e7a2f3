#include "drawing_services.h"

#include <cstring>
#include <memory>
#include <new>

#include "checked_size.h"
#include "little_endian.h"

namespace zelvo {

namespace {

// Large enough for any size the format can state, far from wrapping.
constexpr uint64_t kSizeLimit = UINT64_MAX / 4;

// Bytes a file must hold for the pixels its headers claim: every row of
// 3 * width bytes at the row stride from bfOffBits, the last row's filler
// excepted. Zero pixels need only the headers.
bool RequiredFileSize(const BITMAPFILEHEADER &file, const BITMAPINFOHEADER &info,
                      uint64_t *required) {
  if (info.biWidth < 0 || info.biHeight == INT32_MIN) {
    return false;
  }
  const uint64_t width = static_cast<uint64_t>(info.biWidth);
  const uint64_t rows = info.biHeight < 0 ? static_cast<uint64_t>(-info.biHeight)
                                          : static_cast<uint64_t>(info.biHeight);
  *required = kHeadersSize;
  if (width == 0 || rows == 0) {
    return true;
  }
  uint64_t leadingRows = 0;
  uint64_t end = 0;
  if (!CheckedMultiply(RowStride(width), rows - 1, kSizeLimit, &leadingRows) ||
      !CheckedAdd(leadingRows, 3 * width, kSizeLimit, &end) ||
      !CheckedAdd(end, file.bfOffBits, kSizeLimit, &end)) {
    return false;
  }
  if (end > *required) {
    *required = end;
  }
  return true;
}

// Destination index i of n takes source index ceil((2i + 1) * m / (2n)) - 1
// of m: the source pixel whose span holds the destination pixel's centre,
// a centre on a border going to the lower index. With n, m < 2^31 nothing
// here comes near 2^64.
uint64_t NearestIndex(uint64_t i, uint64_t n, uint64_t m) {
  return ((2 * i + 1) * m + 2 * n - 1) / (2 * n) - 1;
}

bool InsideImage(const Image &image, int32_t x, int32_t y, int32_t width, int32_t height) {
  return x >= 0 && y >= 0 && width >= 0 && height >= 0 && int64_t{x} + width <= image.width &&
         int64_t{y} + height <= image.height;
}

// Row y counted from the top of the image, wherever it lies in memory.
uint8_t *RowFromTop(const Image &image, uint64_t y) {
  const uint64_t index = image.bottomUp ? static_cast<uint64_t>(image.height) - 1 - y : y;
  return image.pixels + static_cast<size_t>(index * image.stride);
}

}  // namespace

DrawStatus LoadBitmapFile(const NativePath &path, const uint8_t headers[kHeadersSize],
                          ImageHandle *image) {
  image->reset();
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
  DecodeFileHeader(headers, &file);
  DecodeInfoHeader(headers + kFileHeaderSize, &info);
  uint64_t required = 0;
  if (info.biBitCount != 24 || info.biCompression != BI_RGB ||
      !RequiredFileSize(file, info, &required)) {
    return DrawStatus::kUnreadable;
  }
  InputFile input;
  if (!input.Open(path)) {
    return DrawStatus::kUnreadable;
  }
  ImageHandle loaded(new (std::nothrow) Image());
  if (!loaded) {
    return DrawStatus::kNoMemory;
  }
  switch (loaded->file.Load(input, required)) {
    case LoadStatus::kOk:
      break;
    case LoadStatus::kNoMemory:
      return DrawStatus::kNoMemory;
    case LoadStatus::kTooShort:
    case LoadStatus::kError:
      return DrawStatus::kUnreadable;
  }
  // The mapping stays valid after the file is closed.
  input.Close();
  if (std::memcmp(loaded->file.data(), headers, kHeadersSize) != 0) {
    return DrawStatus::kChanged;
  }
  loaded->width = info.biWidth;
  loaded->bottomUp = info.biHeight >= 0;
  loaded->height = loaded->bottomUp ? info.biHeight : -info.biHeight;
  loaded->stride = RowStride(static_cast<uint64_t>(info.biWidth));
  if (loaded->width > 0 && loaded->height > 0) {
    loaded->pixels = const_cast<uint8_t *>(loaded->file.data()) + file.bfOffBits;
  }
  *image = std::move(loaded);
  return DrawStatus::kOk;
}

SurfaceHandle CreateMemorySurface() {
  return SurfaceHandle(new (std::nothrow) Surface());
}

Image *SelectIntoSurface(Surface *surface, Image *image) {
  Image *previous = surface->selected;
  surface->selected = image;
  return previous;
}

DrawStatus CreateDeviceIndependentImage(Surface * /*surface*/, const BITMAPINFOHEADER &header,
                                        uint8_t **pixels, ImageHandle *image) {
  *pixels = nullptr;
  image->reset();
  if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth < 0 ||
      header.biHeight == INT32_MIN) {
    return DrawStatus::kInvalid;
  }
  ImageHandle made(new (std::nothrow) Image());
  if (!made) {
    return DrawStatus::kNoMemory;
  }
  made->width = header.biWidth;
  made->bottomUp = header.biHeight >= 0;
  made->height = made->bottomUp ? header.biHeight : -header.biHeight;
  made->stride = RowStride(static_cast<uint64_t>(made->width));
  uint64_t size = 0;
  if (!CheckedMultiply(made->stride, static_cast<uint64_t>(made->height), kSizeLimit, &size)) {
    return DrawStatus::kNoMemory;
  }
  if (size > 0) {
    // Fresh pages are zero, which is also what the row filler must be.
    if (!made->buffer.Allocate(size)) {
      return DrawStatus::kNoMemory;
    }
    made->pixels = made->buffer.data();
  }
  *pixels = made->pixels;
  *image = std::move(made);
  return DrawStatus::kOk;
}

DrawStatus StretchBlockTransfer(Surface *destination, int32_t x, int32_t y, int32_t width,
                                int32_t height, Surface *source, int32_t sourceX, int32_t sourceY,
                                int32_t sourceWidth, int32_t sourceHeight,
                                uint32_t rasterOperation) {
  if (rasterOperation != SRCCOPY || destination == nullptr || source == nullptr ||
      destination->selected == nullptr || source->selected == nullptr) {
    return DrawStatus::kInvalid;
  }
  const Image &to = *destination->selected;
  const Image &from = *source->selected;
  if (!InsideImage(to, x, y, width, height) ||
      !InsideImage(from, sourceX, sourceY, sourceWidth, sourceHeight)) {
    return DrawStatus::kInvalid;
  }
  if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) {
    return DrawStatus::kOk;
  }
  const uint64_t w = static_cast<uint64_t>(width);
  const uint64_t h = static_cast<uint64_t>(height);
  const uint64_t sourceW = static_cast<uint64_t>(sourceWidth);
  const uint64_t sourceH = static_cast<uint64_t>(sourceHeight);
  const size_t rowBytes = static_cast<size_t>(3 * w);
  const bool sameWidth = w == sourceW;

  // Byte offset in a source row of each destination column's pixel.
  std::unique_ptr<size_t[]> columns;
  // Leading columns that move as one 4-byte load and store, the store's
  // fourth byte landing on the next pixel, which overwrites it. Left out:
  // the last column (its fourth byte is the row's filler or the next row)
  // and columns whose load would reach past the source row's last pixel
  // (the file may end there).
  size_t wideColumns = 0;
  if (!sameWidth) {
    columns.reset(new (std::nothrow) size_t[static_cast<size_t>(w)]);
    if (!columns) {
      return DrawStatus::kNoMemory;
    }
    for (uint64_t column = 0; column < w; ++column) {
      columns[static_cast<size_t>(column)] =
          static_cast<size_t>(3 * NearestIndex(column, w, sourceW));
    }
    wideColumns = static_cast<size_t>(w - 1);
    while (wideColumns > 0 && columns[wideColumns - 1] + 4 > 3 * sourceW) {
      --wideColumns;
    }
  }

  const uint8_t *previousSource = nullptr;
  const uint8_t *previousRow = nullptr;
  for (uint64_t row = 0; row < h; ++row) {
    const uint8_t *fromRow =
        RowFromTop(from, static_cast<uint64_t>(sourceY) + NearestIndex(row, h, sourceH)) +
        3 * static_cast<size_t>(sourceX);
    uint8_t *toRow = RowFromTop(to, static_cast<uint64_t>(y) + row) + 3 * static_cast<size_t>(x);
    if (fromRow == previousSource) {
      std::memcpy(toRow, previousRow, rowBytes);
    } else if (sameWidth) {
      std::memcpy(toRow, fromRow, rowBytes);
    } else {
      uint8_t *out = toRow;
      size_t column = 0;
      for (; column < wideColumns; ++column) {
        std::memcpy(out, fromRow + columns[column], 4);
        out += 3;
      }
      for (; column < static_cast<size_t>(w); ++column) {
        std::memcpy(out, fromRow + columns[column], 3);
        out += 3;
      }
    }
    previousSource = fromRow;
    previousRow = toRow;
  }
  return DrawStatus::kOk;
}

}  // namespace zelvo
