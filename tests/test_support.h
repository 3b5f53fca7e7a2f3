// SPDX-License-Identifier: MIT
// Fixtures for the tests: small BMP files built byte by byte, temporary
// folders, and a plain reference of the nearest-pixel rule to compare with.
#ifndef ZELVO_TESTS_TEST_SUPPORT_H
#define ZELVO_TESTS_TEST_SUPPORT_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ZelvoResizer.h"

namespace zelvo_test {

namespace fs = std::filesystem;

using PathString = std::basic_string<ZelvoPathChar>;

// The library's path form of a file-system path.
PathString ToPathString(const fs::path &path);

// An image in memory: rows from the top, 3 bytes a pixel (blue, green, red).
struct Pixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> bgr;
};

// Pixels whose every byte is a function of its place and seed, so a wrong
// column, row or channel shows.
Pixels PatternPixels(int32_t width, int32_t height, uint32_t seed = 1);

// How to lay out a source file.
struct SourceLayout {
  bool topDown = false;         // write biHeight negative, rows from the top
  uint32_t colourTable = 0;     // entries of 4 bytes between header and pixels
  uint32_t gap = 0;             // further bytes before the pixels
  bool dropLastFiller = false;  // end the file right after the last pixel
};

// A 24-bit BI_RGB BMP file holding the pixels.
std::vector<uint8_t> EncodeBmp(const Pixels &pixels, const SourceLayout &layout = {});

// Little-endian field access on file bytes, for tests that edit headers.
void PutU16(std::vector<uint8_t> &bytes, size_t offset, uint16_t value);
void PutU32(std::vector<uint8_t> &bytes, size_t offset, uint32_t value);
uint16_t GetU16(const std::vector<uint8_t> &bytes, size_t offset);
uint32_t GetU32(const std::vector<uint8_t> &bytes, size_t offset);

// What the nearest-pixel rule gives: destination pixel x takes the source
// pixel whose span [s*w, (s+1)*w) holds the centre (2x+1)*W/2, a centre on
// a border going to the lower one. Found by walking, not by formula.
Pixels ReferenceResize(const Pixels &source, int32_t width, int32_t height);

// The pixels of a destination file, or a failed expectation when its
// headers are not those of a 24-bit bottom-up destination.
Pixels DecodeDestination(const std::vector<uint8_t> &file);

std::vector<uint8_t> ReadBytes(const fs::path &path);
void WriteBytes(const fs::path &path, const std::vector<uint8_t> &bytes);

// The names in a folder, sorted: shows any stray temporary file.
std::vector<std::string> NamesIn(const fs::path &folder);

// Where large sparse fixtures go: a memory file system where there is one,
// whose holes read back as zeros without filling the page cache.
fs::path SparseFilesBase();

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder {
 public:
  TempFolder();
  explicit TempFolder(const fs::path &base);  // under base instead
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const fs::path &path() const { return path_; }
  fs::path operator/(const fs::path &name) const { return path_ / name; }
  // Names in the folder, sorted: shows any stray temporary file.
  std::vector<std::string> Names() const;

 private:
  fs::path path_;
};

// Resize with file-system paths.
int32_t Resize(const fs::path &source, const fs::path &destination, int32_t percent);

}  // namespace zelvo_test

#endif
