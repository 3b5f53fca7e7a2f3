// SPDX-License-Identifier: MIT
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace zelvo_test {

// Makes images whose bytes follow from a seed, lays them out as 24-bit BMP files and reads such
// files back, so a test can compare a resize with a result worked out another way. PatternPixels
// feeds both EncodeBmp and ReferenceResize; WriteBytes and ReadBytes move file bytes to and from
// disk, and DecodeDestination turns them into Pixels again. In memory rows run from the top
// without filler, so the BMP functions do the flipping and padding. TempFolder owns its folder
// from constructor to destructor.
PathString ToPathString(const fs::path &path) {
#if defined(_WIN32)
  return path.wstring();
#else
  return path.u16string();
#endif
}

Pixels PatternPixels(int32_t width, int32_t height, uint32_t seed) {
  Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.bgr.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  // Unsigned arithmetic wraps the same way everywhere, so a seed gives the same bytes on every
  // system.
  uint32_t state = seed * 2654435761u + 12345u;
  for (auto &byte : pixels.bgr) {
    state = state * 1664525u + 1013904223u;
    // The low bits of a generator modulo a power of two repeat after short runs, so the top byte
    // is taken.
    byte = static_cast<uint8_t>(state >> 24);
  }
  return pixels;
}

// The at calls throw on an offset past the end, so a wrong header edit cannot write outside the
// vector.
void PutU16(std::vector<uint8_t> &bytes, size_t offset, uint16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value & 0xFF);
  bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t> &bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
  }
}

uint16_t GetU16(const std::vector<uint8_t> &bytes, size_t offset) {
  return static_cast<uint16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

uint32_t GetU32(const std::vector<uint8_t> &bytes, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Widened before the shift: a byte of 0x80 or more moved up 24 bits would not fit a signed
    // int.
    value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
  }
  return value;
}

std::vector<uint8_t> EncodeBmp(const Pixels &pixels, const SourceLayout &layout) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16, width 4 needs 12 and
  // takes 12.
  const size_t stride = (static_cast<size_t>(pixels.width) * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header; 2 colours and a gap of 6 put the
  // pixels at 68.
  const size_t offset = 54 + 4 * static_cast<size_t>(layout.colourTable) + layout.gap;
  // The zero fill also sets the header fields not written below, among them the compression field,
  // where 0 means BI_RGB.
  std::vector<uint8_t> file(offset + stride * static_cast<size_t>(pixels.height), 0);
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file, 2, static_cast<uint32_t>(file.size()));
  PutU32(file, 10, static_cast<uint32_t>(offset));
  PutU32(file, 14, 40);
  PutU32(file, 18, static_cast<uint32_t>(pixels.width));
  PutU32(file, 22, static_cast<uint32_t>(layout.topDown ? -pixels.height : pixels.height));
  PutU16(file, 26, 1);
  PutU16(file, 28, 24);
  PutU32(file, 34, static_cast<uint32_t>(stride * static_cast<size_t>(pixels.height)));
  PutU32(file, 38, 2835);
  PutU32(file, 42, 2835);
  PutU32(file, 46, layout.colourTable);
  for (size_t i = 54; i < offset; ++i) {
    file[i] = static_cast<uint8_t>(0xA5 ^ i);  // neither table nor gap may leak into pixels
  }
  for (int32_t y = 0; y < pixels.height; ++y) {
    // Bottom-up files hold the last row first: of 3 rows, row 0 goes to file row 2.
    const int32_t fileRow = layout.topDown ? y : pixels.height - 1 - y;
    std::copy_n(pixels.bgr.begin() + static_cast<ptrdiff_t>(y) * pixels.width * 3,
                static_cast<size_t>(pixels.width) * 3,
                file.begin() + static_cast<ptrdiff_t>(offset + stride * fileRow));
    for (size_t i = static_cast<size_t>(pixels.width) * 3; i < stride; ++i) {
      file[offset + stride * fileRow + i] = 0xEE;  // source filler is never copied either
    }
  }
  // The size fields were written earlier and still count the filler dropped here: 1 byte at width
  // 5, none at width 4.
  if (layout.dropLastFiller && pixels.height > 0) {
    file.resize(file.size() - (stride - static_cast<size_t>(pixels.width) * 3));
  }
  return file;
}

namespace {

// The source index whose span holds the centre of destination index i,
// walking on from start, the answer for an earlier i: the answers only grow
// with i, so a whole row or column costs one walk across the source.
int64_t NearestByWalking(int64_t i, int64_t n, int64_t m, int64_t start) {
  // Source pixel s spans [s*2n, (s+1)*2n) in units where the centre of
  // destination i sits at (2i+1)*m.
  const int64_t centre = (2 * i + 1) * m;
  int64_t s = start;
  // Strictly less, so a centre on a border stays with the lower pixel. For n = 2 and m = 4 the
  // borders lie at 4, 8 and 12 and the centres at 4 and 12, giving indices 0 and 2. The last
  // centre, (2n-1)*m, lies below 2n*m, so s never passes m-1.
  while ((s + 1) * 2 * n < centre) {
    ++s;
  }
  return s;
}

std::vector<int64_t> NearestIndices(int64_t n, int64_t m) {
  std::vector<int64_t> indices(static_cast<size_t>(n));
  int64_t s = 0;
  for (int64_t i = 0; i < n; ++i) {
    s = NearestByWalking(i, n, m, s);
    indices[static_cast<size_t>(i)] = s;
  }
  return indices;
}

}  // namespace

// Rows and columns are chosen independently, then each pixel is copied whole. The source needs at
// least one pixel whenever the result has any.
Pixels ReferenceResize(const Pixels &source, int32_t width, int32_t height) {
  Pixels out;
  out.width = width;
  out.height = height;
  out.bgr.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  const std::vector<int64_t> rows = NearestIndices(height, source.height);
  const std::vector<int64_t> columns = NearestIndices(width, source.width);
  for (int32_t y = 0; y < height; ++y) {
    const int64_t sy = rows[static_cast<size_t>(y)];
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = columns[static_cast<size_t>(x)];
      for (int c = 0; c < 3; ++c) {
        out.bgr[(static_cast<size_t>(y) * width + x) * 3 + c] =
            source.bgr[(static_cast<size_t>(sy) * source.width + static_cast<size_t>(sx)) * 3 + c];
      }
    }
  }
  return out;
}

// A wrong header field is recorded and decoding goes on; a wrong file size returns the width and
// height read, with no pixels.
Pixels DecodeDestination(const std::vector<uint8_t> &file) {
  Pixels pixels;
  if (file.size() < 54) {
    ADD_FAILURE() << "destination of " << file.size() << " bytes";
    return pixels;
  }
  pixels.width = static_cast<int32_t>(GetU32(file, 18));
  pixels.height = static_cast<int32_t>(GetU32(file, 22));
  const size_t stride = (static_cast<size_t>(pixels.width) * 3 + 3) / 4 * 4;
  const size_t size = stride * static_cast<size_t>(pixels.height);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(GetU32(file, 2), 54 + size);
  EXPECT_EQ(GetU32(file, 10), 54u);
  EXPECT_EQ(GetU32(file, 14), 40u);
  EXPECT_EQ(GetU16(file, 26), 1u);
  EXPECT_EQ(GetU16(file, 28), 24u);
  EXPECT_EQ(GetU32(file, 34), size);
  EXPECT_EQ(file.size(), 54 + size);
  // EXPECT_EQ does not leave the function, so the size is tested again to keep the copies below
  // inside the file.
  if (file.size() != 54 + size) {
    return pixels;
  }
  pixels.bgr.resize(static_cast<size_t>(pixels.width) * pixels.height * 3);
  for (int32_t y = 0; y < pixels.height; ++y) {
    const size_t row = 54 + stride * static_cast<size_t>(pixels.height - 1 - y);
    std::copy_n(file.begin() + static_cast<ptrdiff_t>(row), static_cast<size_t>(pixels.width) * 3,
                pixels.bgr.begin() + static_cast<ptrdiff_t>(y) * pixels.width * 3);
  }
  return pixels;
}

// A file that cannot be opened gives an empty vector, not a failure of its own.
std::vector<uint8_t> ReadBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // ASSERT_TRUE leaves only this function; the calling test runs on, already marked as failed.
  ASSERT_TRUE(out.good()) << path;
}

TempFolder::TempFolder() : TempFolder(fs::temp_directory_path()) {}

TempFolder::TempFolder(const fs::path &base) {
  static std::atomic<unsigned> serial{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto name = "zelvo-test-" + std::to_string(random()) + "-" + std::to_string(serial++);
    const fs::path candidate = base / name;
    // True only for a folder made by this call, so an existing one is never taken over and later
    // deleted; a taken name leads to another try.
    if (fs::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "no temporary folder";
}

TempFolder::~TempFolder() {
  // Empty when the constructor found no free name; there is then nothing to remove.
  if (path_.empty()) {
    return;
  }
  std::error_code ignored;
  // Tests may leave folders without write permission; give it back first.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so links are ruled out to leave folders outside this one
    // unchanged.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      // The iterator enters a folder only on the next increment, by which time it can be read.
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

fs::path SparseFilesBase() {
  std::error_code ignored;
  const fs::path memory = "/dev/shm";
  return fs::is_directory(memory, ignored) ? memory : fs::temp_directory_path();
}

// Directory iteration has no set order, so sorting is what lets tests compare the result with a
// fixed list.
std::vector<std::string> NamesIn(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().u8string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TempFolder::Names() const {
  return NamesIn(path_);
}

}  // namespace zelvo_test
