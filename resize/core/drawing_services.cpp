#include "core/drawing_services.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/checked_size.h"
#include "core/little_endian.h"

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
                          InputFile *headerStream, ImageHandle *image) {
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
  ImageHandle loaded(new (std::nothrow) Image());
  if (!loaded) {
    return DrawStatus::kNoMemory;
  }
  bool reopened = false;
  if (!loaded->file.OpenAgain(path, headerStream, &reopened)) {
    return DrawStatus::kUnreadable;
  }
  uint64_t length = 0;
  if (loaded->file.KnownLength(&length) && length < required) {
    return DrawStatus::kUnreadable;
  }
  if (reopened) {
    uint8_t again[kHeadersSize];
    if (loaded->file.ReadAt(0, again, kHeadersSize) != ReadStatus::kOk ||
        std::memcmp(again, headers, kHeadersSize) != 0) {
      return DrawStatus::kChanged;
    }
  }
  loaded->width = info.biWidth;
  loaded->bottomUp = info.biHeight >= 0;
  loaded->height = loaded->bottomUp ? info.biHeight : -info.biHeight;
  loaded->stride = RowStride(static_cast<uint64_t>(info.biWidth));
  loaded->firstRowAt = file.bfOffBits;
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

// Source rows a stretch asks for that lie this close together are read in
// one go with the rows between them: a system call costs about as much as
// copying a few KiB. Farther apart, each sampled row is read on its own.
constexpr uint64_t kCoalescedGapBytes = 4096;
// At most this much of the source is held at a time, besides one row.
constexpr size_t kRunBytes = size_t{256} << 10;

// The walk of a stretch: destination rows (counted from the top) in the
// order that reads the source's rows in file order, since a stream can only
// go forward; bottom-up for a bottom-up source. Rows that sample the same
// source row are neighbours in it.
struct RowWalk {
  uint64_t height;        // destination rows
  uint64_t sourceY;       // first source row, from the top
  uint64_t sourceHeight;  // source rows sampled from
  uint64_t imageHeight;   // of the whole source image
  bool bottomUp;          // the source's rows in the file

  uint64_t DestinationRow(uint64_t step) const { return bottomUp ? height - 1 - step : step; }
  // The source row, counted in the file, that the step's row samples.
  uint64_t FileRow(uint64_t step) const {
    const uint64_t sampled = sourceY + NearestIndex(DestinationRow(step), height, sourceHeight);
    return bottomUp ? imageHeight - 1 - sampled : sampled;
  }
};

// The last source row of the run that starts at the row step samples:
// later sampled rows join it while the gap before each is small and the
// run fits in capacity bytes.
uint64_t RunEnd(const RowWalk &walk, uint64_t step, uint64_t stride, size_t rowBytes,
                size_t capacity) {
  const uint64_t first = walk.FileRow(step);
  uint64_t last = first;
  for (uint64_t ahead = step + 1; ahead < walk.height; ++ahead) {
    const uint64_t next = walk.FileRow(ahead);
    if (next == last) {
      continue;
    }
    // Rows only grow along the walk; rows of a checked image stay far from
    // wrapping, and so do these products once the gap test has passed.
    if ((next - last - 1) > kCoalescedGapBytes / stride ||
        (next - first) > (capacity - rowBytes) / stride) {
      break;
    }
    last = next;
  }
  return last;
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
  Image &from = *source->selected;
  if (!InsideImage(to, x, y, width, height) ||
      !InsideImage(from, sourceX, sourceY, sourceWidth, sourceHeight) || !from.file.IsOpen()) {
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
  const size_t sourceRowBytes = static_cast<size_t>(3 * sourceW);
  // The loader checked that every row's offset fits far below 2^64.
  const uint64_t columnOffset = 3 * static_cast<uint64_t>(sourceX);
  const bool sameWidth = w == sourceW;

  const RowWalk walk{h, static_cast<uint64_t>(sourceY), sourceH, static_cast<uint64_t>(from.height),
                     from.bottomUp};

  // The whole image kept as it is, both bottom-up: the file's pixel array
  // is the destination's, read in one go (without the filler the file may
  // lack after its last row), the filler then cleared.
  if (sameWidth && h == sourceH && from.bottomUp && to.bottomUp && to.stride == from.stride &&
      x == 0 && y == 0 && sourceX == 0 && sourceY == 0 && height == to.height &&
      sourceHeight == from.height) {
    const size_t filler = static_cast<size_t>(to.stride) - rowBytes;
    const uint64_t bytes = (h - 1) * to.stride + rowBytes;
    if (bytes > SIZE_MAX) {
      return DrawStatus::kInvalid;
    }
    if (from.file.ReadAt(from.firstRowAt, to.pixels, static_cast<size_t>(bytes)) !=
        ReadStatus::kOk) {
      return DrawStatus::kUnreadable;
    }
    if (filler > 0) {
      for (uint64_t row = 0; row < h; ++row) {
        std::memset(to.pixels + static_cast<size_t>(row * to.stride) + rowBytes, 0, filler);
      }
    }
    return DrawStatus::kOk;
  }

  // Byte offset in the source row of each destination column's pixel, and
  // the run of source rows held at a time (at least one row, and one byte
  // more, so any pixel moves as one 4-byte load). A row kept at its width
  // is read straight into its destination row instead.
  std::unique_ptr<size_t[]> columns;
  std::unique_ptr<uint8_t[]> run;
  size_t runCapacity = 0;
  if (!sameWidth) {
    columns.reset(new (std::nothrow) size_t[static_cast<size_t>(w)]);
    runCapacity = sourceRowBytes > kRunBytes ? sourceRowBytes : kRunBytes;
    run.reset(new (std::nothrow) uint8_t[runCapacity + 1]);
    if (!columns || !run) {
      return DrawStatus::kNoMemory;
    }
    for (uint64_t column = 0; column < w; ++column) {
      columns[static_cast<size_t>(column)] =
          static_cast<size_t>(3 * NearestIndex(column, w, sourceW));
    }
  }
  // Every column but the last moves as a 4-byte load and store, the
  // store's fourth byte landing on the next pixel, which overwrites it; the
  // last one's would land on the row's filler or the next row.
  const size_t wideColumns = static_cast<size_t>(w - 1);

  uint64_t runFirst = 0;
  uint64_t runRows = 0;
  uint64_t previousFileRow = UINT64_MAX;
  const uint8_t *previousRow = nullptr;
  for (uint64_t step = 0; step < h; ++step) {
    const uint64_t fileRow = walk.FileRow(step);
    uint8_t *toRow = RowFromTop(to, static_cast<uint64_t>(y) + walk.DestinationRow(step)) +
                     3 * static_cast<size_t>(x);
    if (fileRow == previousFileRow) {
      std::memcpy(toRow, previousRow, rowBytes);
    } else if (sameWidth) {
      // Exactly the row's pixels: the destination's filler stays zero.
      const uint64_t at = from.firstRowAt + fileRow * from.stride + columnOffset;
      if (from.file.ReadAt(at, toRow, sourceRowBytes) != ReadStatus::kOk) {
        return DrawStatus::kUnreadable;
      }
    } else {
      if (fileRow < runFirst || fileRow - runFirst >= runRows) {
        const uint64_t last = RunEnd(walk, step, from.stride, sourceRowBytes, runCapacity);
        const uint64_t at = from.firstRowAt + fileRow * from.stride + columnOffset;
        const size_t bytes = static_cast<size_t>((last - fileRow) * from.stride) + sourceRowBytes;
        if (from.file.ReadAt(at, run.get(), bytes) != ReadStatus::kOk) {
          return DrawStatus::kUnreadable;
        }
        run[bytes] = 0;
        runFirst = fileRow;
        runRows = last - fileRow + 1;
      }
      const uint8_t *fromRow = run.get() + static_cast<size_t>((fileRow - runFirst) * from.stride);
      uint8_t *out = toRow;
      size_t column = 0;
      for (; column < wideColumns; ++column) {
        std::memcpy(out, fromRow + columns[column], 4);
        out += 3;
      }
      std::memcpy(out, fromRow + columns[column], 3);
    }
    previousFileRow = fileRow;
    previousRow = toRow;
  }
  return DrawStatus::kOk;
}

}  // namespace zelvo
