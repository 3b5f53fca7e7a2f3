// BitmapResize: read and judge the source's headers, work out the new size,
// have the drawing services load, scale and hold the image, then write it.
#include <cstdint>
#include <cstring>

#include "ZelvoResizer.h"
#include "core/bitmap_records.h"
#include "file/destination_replace.h"
#include "core/drawing_services.h"
#include "file/native_path.h"
#include "core/new_size.h"
#include "file/input_file.h"

namespace zelvo {

namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kSourceNotOpened = ZELVO_STATUS_SOURCE_NOT_OPENED;
constexpr int32_t kSourceTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
constexpr int32_t kSourceRefused = ZELVO_STATUS_SOURCE_REFUSED;
constexpr int32_t kDestinationNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

// Only these fields are judged; everything else in the headers is free.
bool PassesSourceGate(const BITMAPINFOHEADER &info) {
  if (info.biBitCount != 24) {
    return false;
  }
  if (info.biCompression != BI_RGB) {
    return false;
  }
  return info.biClrUsed == 0 || info.biClrImportant == 0;
}

// Reads the two headers through source and judges them. The loader takes
// source on from there.
int32_t ReadSourceHeaders(const ZelvoPathChar *sourcePath, NativePath *path, InputFile *source,
                          uint8_t headers[kHeadersSize], BITMAPINFOHEADER *info) {
  if (ToNativePath(sourcePath, path) != PathStatus::kOk) {
    return kSourceNotOpened;
  }
  if (!source->Open(*path)) {
    return kSourceNotOpened;
  }
  if (source->ReadExact(headers, kFileHeaderSize) != ReadStatus::kOk) {
    return kSourceTooShort;
  }
  // A file that ends inside the info header has no header to judge.
  if (source->ReadExact(headers + kFileHeaderSize, kInfoHeaderSize) != ReadStatus::kOk) {
    return kSourceRefused;
  }
  DecodeInfoHeader(headers + kFileHeaderSize, info);
  return PassesSourceGate(*info) ? kDone : kSourceRefused;
}

// The new size, or false when no destination of this format can hold it.
bool NewSize(const BITMAPINFOHEADER &info, int32_t scalePercent, int32_t *width, int32_t *height,
             uint32_t *pixelArraySize) {
  float factor = 0.0f;
  if (!ScaleFactor(scalePercent, &factor) || info.biWidth < 0 || info.biHeight == INT32_MIN) {
    return false;
  }
  // A negative height is a top-down source; the destination is bottom-up.
  const int32_t rows = info.biHeight < 0 ? -info.biHeight : info.biHeight;
  return ScaleSide(rows, factor, height) && ScaleSide(info.biWidth, factor, width) &&
         DestinationPixelArraySize(*width, *height, pixelArraySize);
}

// What a failed load or stretch means for the caller: a source that cannot
// be read as judged is refused; anything else keeps the destination from
// being written.
int32_t StatusOfDrawing(DrawStatus status) {
  switch (status) {
    case DrawStatus::kOk:
      return kDone;
    case DrawStatus::kUnreadable:
    case DrawStatus::kChanged:
      return kSourceRefused;
    case DrawStatus::kNoMemory:
    case DrawStatus::kInvalid:
      break;
  }
  return kDestinationNotWritten;
}

int32_t Resize(const ZelvoPathChar *sourcePath, const ZelvoPathChar *destinationPath,
               int32_t scalePercent) {
  NativePath source;
  InputFile sourceStream;
  uint8_t headers[kHeadersSize];
  BITMAPINFOHEADER sourceInfo;
  const int32_t judged =
      ReadSourceHeaders(sourcePath, &source, &sourceStream, headers, &sourceInfo);
  if (judged != kDone) {
    return judged;
  }

  int32_t newWidth = 0;
  int32_t newHeight = 0;
  uint32_t pixelArraySize = 0;
  if (!NewSize(sourceInfo, scalePercent, &newWidth, &newHeight, &pixelArraySize)) {
    return kSourceRefused;
  }
  BITMAPINFOHEADER destinationInfo;
  BuildDestinationInfoHeader(newWidth, newHeight, pixelArraySize, &destinationInfo);

  // Declared in the reverse of the order they are released in.
  ImageHandle sourceImage;
  SurfaceHandle sourceSurface;
  SurfaceHandle destinationSurface;
  ImageHandle destinationImage;

  const int32_t loaded =
      StatusOfDrawing(LoadBitmapFile(source, headers, &sourceStream, &sourceImage));
  if (loaded != kDone) {
    return loaded;
  }
  sourceSurface = CreateMemorySurface();
  if (!sourceSurface) {
    return kDestinationNotWritten;
  }
  SelectIntoSurface(sourceSurface.get(), sourceImage.get());
  destinationSurface = CreateMemorySurface();
  if (!destinationSurface) {
    return kDestinationNotWritten;
  }
  uint8_t *pixels = nullptr;
  if (CreateDeviceIndependentImage(destinationSurface.get(), destinationInfo, &pixels,
                                   &destinationImage) != DrawStatus::kOk) {
    return kDestinationNotWritten;
  }
  SelectIntoSurface(destinationSurface.get(), destinationImage.get());
  const int32_t sourceRows = sourceImage->height;
  const int32_t stretched = StatusOfDrawing(
      StretchBlockTransfer(destinationSurface.get(), 0, 0, newWidth, newHeight, sourceSurface.get(),
                           0, 0, sourceInfo.biWidth, sourceRows, SRCCOPY));
  if (stretched != kDone) {
    return stretched;
  }
  // Every row needed has been read. Let go of the file before the
  // destination, which may be this very file, is replaced: Windows will not
  // rename over a file that is still open.
  sourceImage->file.Close();
  if (pixels == nullptr && pixelArraySize != 0) {
    return kDestinationNotWritten;
  }

  BITMAPFILEHEADER destinationFile;
  BuildDestinationFileHeader(pixelArraySize, &destinationFile);
  uint8_t destinationHeaders[kHeadersSize];
  EncodeFileHeader(destinationFile, destinationHeaders);
  EncodeInfoHeader(destinationInfo, destinationHeaders + kFileHeaderSize);

  NativePath destination;
  if (ToNativePath(destinationPath, &destination) != PathStatus::kOk) {
    return kDestinationNotWritten;
  }
  if (!ReplaceFileContents(destination, destinationHeaders, kHeadersSize, pixels, pixelArraySize)) {
    return kDestinationNotWritten;
  }
  return kDone;
}

}  // namespace

}  // namespace zelvo

extern "C" ZELVO_RESIZER_API int32_t BitmapResize(const ZelvoPathChar *sourcePath,
                                                  const ZelvoPathChar *destinationPath,
                                                  int32_t scalePercent) {
  // Every step reports through its status; this only keeps a stray
  // exception (none is expected) from crossing into C callers.
  try {
    return zelvo::Resize(sourcePath, destinationPath, scalePercent);
  } catch (...) {
    return ZELVO_STATUS_DESTINATION_NOT_WRITTEN;
  }
}
