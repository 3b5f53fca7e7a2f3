// SPDX-License-Identifier: MIT
// Fuzz target over the whole BitmapResize path. The input, less its last two
// bytes, is the source file; those two bytes choose the scale. Each input is
// judged by an oracle written here from the documented rules, not from the
// library's code: the status a source must get, that a refusal leaves the
// old destination byte for byte, and that a written destination is exactly
// the BMP file of the single-precision size with nearest-pixel contents.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZelvoResizer.h"
#include "resize_fuzzer.h"

namespace {

// Indexed by the code less 0xFFF0, so 0xFFF0 picks INT32_MIN and 0xFFFF picks INT32_MAX; the table
// needs all 16 entries. 2147483520 is the largest int32 that a float holds exactly, while
// INT32_MAX rounds up to 2^31 when converted.
constexpr int32_t kPercentCodes[16] = {
    INT32_MIN, INT32_MIN + 1, -100, -1,  0,    1,          10,         33,
    99,        100,           101,  150, 1000, 1000000000, 2147483520, INT32_MAX};

// Written and compared with sizeof, so the terminating NUL is part of the fixture on both sides.
const uint8_t kOldDestination[] = "an old destination that a refused call must keep\n";

// Ends in abort, which skips atexit handlers, so the folder of a failing input stays on disk with
// its files.
[[noreturn]] void Fail(const char *what) {
  std::fprintf(stderr, "zelvo fuzz check failed: %s\n", what);
  std::abort();
}

void Check(bool condition, const char *what) {
  if (!condition) {
    Fail(what);
  }
}

// Each byte is widened before its shift, since a p[3] of 0x80 or more moved up 24 bits would not
// fit in an int.
uint32_t U32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t I32(const uint8_t *p) {
  const uint32_t bits = U32(p);
  int32_t value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint16_t U16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Bytes per row, padded up to a multiple of 4: width 5 gives 15 pixel bytes and a stride of 16,
// width 0 gives 0. The 64-bit arithmetic keeps 3 * width from wrapping for every int32 width.
uint64_t Stride(uint64_t width) {
  return (3 * width + 3) / 4 * 4;
}

// The harness's own system calls use path; source and destination name the same two files in the
// form BitmapResize takes.
struct Folder {
  std::string path;
  std::u16string source;
  std::u16string destination;
};

// Copies char by char without decoding, which is right for ASCII only, so the folder named by
// TMPDIR must be ASCII too.
std::u16string Widen(const std::string &ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

Folder *g_folder = nullptr;

// The files go first because rmdir removes only an empty folder.
void RemoveFolder() {
  if (g_folder != nullptr) {
    unlink((g_folder->path + "/in.bmp").c_str());
    unlink((g_folder->path + "/out.bmp").c_str());
    rmdir(g_folder->path.c_str());
  }
}

// Where the folder goes: memory (/dev/shm) where the system has it, since
// every run truncates the two files and replaces the destination, freeing
// blocks; on a disk file system mounted with discard each freeing waits
// for the device to trim them, and the fuzzer then waits most of the time
// (a fifth of a CPU busy, thousands of waits a second). Else TMPDIR or
// /tmp.
std::string TemporaryBase() {
  struct stat info;
  if (stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0) {
    return "/dev/shm";
  }
  const char *base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// One private folder per process, removed at exit.
const Folder &TheFolder() {
  if (g_folder == nullptr) {
    std::string pattern = TemporaryBase() + "/zelvo-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
      Fail("cannot make the temporary folder");
    }
    g_folder = new Folder();
    g_folder->path = name.data();
    g_folder->source = Widen(g_folder->path + "/in.bmp");
    g_folder->destination = Widen(g_folder->path + "/out.bmp");
    std::atexit(RemoveFolder);
  }
  return *g_folder;
}

// Truncates first, so nothing of a longer earlier input survives. The loop carries on after a
// short write, and size 0 leaves an empty file.
void WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "cannot write a fixture file");
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    Check(written > 0, "cannot write a fixture file");
    data += written;
    size -= static_cast<size_t>(written);
  }
  close(fd);
}

std::vector<uint8_t> ReadFile(const std::string &path) {
  std::vector<uint8_t> bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Check(fd >= 0, "the destination is missing");
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    Check(got >= 0, "cannot read the destination");
    if (got == 0) {
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  close(fd);
  return bytes;
}

// Only the two files this harness made: a leftover temporary file shows.
void CheckFolderHoldsOnlyItsFiles(const std::string &path) {
  DIR *dir = opendir(path.c_str());
  Check(dir != nullptr, "cannot list the temporary folder");
  int names = 0;
  while (const dirent *entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    ++names;
    if (name != "in.bmp" && name != "out.bmp") {
      std::fprintf(stderr, "stray file: %s\n", name.c_str());
      Fail("a file besides source and destination is left in the folder");
    }
  }
  closedir(dir);
  // Any other name has already failed above, so a count of 2 means that both files are there.
  Check(names == 2, "source or destination disappeared");
}

// The size rule, in single precision: false when the side does not fit.
bool ScaledSide(int32_t side, float factor, int32_t *scaled) {
  // The product must stay single precision to match the size rule: at 10 percent the factor is
  // just under 0.1, so a side of 100 gives 9.999999 and truncates to 9.
  const float product = static_cast<float>(side) * factor;
  // 2^31 is the first float too big for int32, and converting it would be undefined, so the test
  // comes before the cast. There is no lower bound because Judge passes only sides and factors of
  // zero or more.
  if (!(product < 2147483648.0f)) {
    return false;
  }
  *scaled = static_cast<int32_t>(product);
  return true;
}

// The sizes count only when status is ZELVO_STATUS_DONE; a refusal may leave one or both already
// filled in.
struct Expected {
  int32_t status;
  int32_t width;
  int32_t height;
};

// Starts from refused, so every early return below is status 3 unless it sets another. The order
// matters: the size tests guard the header reads, and the sign tests guard the negation and the
// scaling.
Expected Judge(const uint8_t *file, size_t size, int32_t percent) {
  Expected expected{ZELVO_STATUS_SOURCE_REFUSED, 0, 0};
  if (size < 14) {
    expected.status = ZELVO_STATUS_SOURCE_TOO_SHORT;
    return expected;
  }
  if (size < 54) {
    return expected;
  }
  const uint32_t offset = U32(file + 10);
  const int32_t width = I32(file + 18);
  const int32_t height = I32(file + 22);
  if (U16(file + 28) != 24 || U32(file + 30) != 0 || (U32(file + 46) != 0 && U32(file + 50) != 0)) {
    return expected;
  }
  // INT32_MIN has no positive int32 counterpart, so it must be out before height is negated.
  if (percent < 0 || width < 0 || height == INT32_MIN) {
    return expected;
  }
  const int32_t rows = height < 0 ? -height : height;
  const float factor = static_cast<float>(percent) * 0.01f;
  if (!ScaledSide(width, factor, &expected.width) || !ScaledSide(rows, factor, &expected.height)) {
    return expected;
  }
  // Computed in 64 bits, where even two sides near 2^31 do not wrap, then held to what the 32-bit
  // bfSize can state.
  if (54 + Stride(static_cast<uint64_t>(expected.width)) * static_cast<uint64_t>(expected.height) >
      UINT32_MAX) {
    return expected;
  }
  // An empty source needs no pixel bytes, so its offset is not tested. Otherwise, width 5, two
  // rows and offset 54 need 54 + 16 + 15 = 85 bytes.
  if (width > 0 && rows > 0) {
    // Every row inside the file; the last one's filler may be missing.
    const uint64_t end = uint64_t{offset} +
                         Stride(static_cast<uint64_t>(width)) * static_cast<uint64_t>(rows - 1) +
                         3 * static_cast<uint64_t>(width);
    if (end > size) {
      return expected;
    }
  }
  expected.status = ZELVO_STATUS_DONE;
  return expected;
}

// Source index of destination index i of n from m: the pixel whose span
// holds the centre (2i + 1) * m / (2n), a centre on a border going lower.
uint64_t Nearest(uint64_t i, uint64_t n, uint64_t m) {
  // Taking 1 off before the division sends a centre on a border to the lower index: for n = 2 and
  // m = 4, i = 0 gives 3 / 4 = 0 and i = 1 gives 11 / 4 = 2. Both n and m must be at least 1.
  return ((2 * i + 1) * m - 1) / (2 * n);
}

// Call it only with an Expected that Judge accepted: the source reads below rely on its bounds
// check. The size check comes first because the header reads index into out.
void CheckDestination(const std::vector<uint8_t> &out, const uint8_t *file, const Expected &e) {
  const uint64_t w = static_cast<uint64_t>(e.width);
  const uint64_t h = static_cast<uint64_t>(e.height);
  const uint64_t stride = Stride(w);
  const uint64_t pixelBytes = stride * h;
  Check(out.size() == 54 + pixelBytes, "destination size");
  Check(out[0] == 'B' && out[1] == 'M', "bfType");
  Check(U32(&out[2]) == out.size(), "bfSize");
  Check(U32(&out[6]) == 0, "reserved fields");
  Check(U32(&out[10]) == 54, "bfOffBits");
  Check(U32(&out[14]) == 40, "biSize");
  Check(I32(&out[18]) == e.width && I32(&out[22]) == e.height, "biWidth, biHeight");
  Check(U16(&out[26]) == 1 && U16(&out[28]) == 24, "biPlanes, biBitCount");
  Check(U32(&out[30]) == 0 && U32(&out[34]) == pixelBytes, "biCompression, biSizeImage");
  for (size_t at = 38; at < 54; ++at) {
    Check(out[at] == 0, "resolution and colour counts");
  }
  // Leaves before Nearest could divide by zero. Past this point the source sides are non-zero too,
  // since a side of 0 scales to 0.
  if (w == 0 || h == 0) {
    return;
  }
  const uint64_t offset = U32(file + 10);
  const int32_t height = I32(file + 22);
  const uint64_t sourceW = static_cast<uint64_t>(I32(file + 18));
  const uint64_t sourceH = static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
  const uint64_t sourceStride = Stride(sourceW);
  for (uint64_t row = 0; row < h; ++row) {
    // Destination rows are bottom-up; source rows as biHeight's sign says.
    const uint64_t fromTop = Nearest(h - 1 - row, h, sourceH);
    // With 4 source rows and 2 destination rows, row 0 has fromTop 2: stored row 2 in a top-down
    // file, row 1 in a bottom-up one.
    const uint64_t sourceRow = height < 0 ? fromTop : sourceH - 1 - fromTop;
    const uint8_t *from = file + offset + sourceRow * sourceStride;
    const uint8_t *to = &out[static_cast<size_t>(54 + row * stride)];
    for (uint64_t x = 0; x < w; ++x) {
      Check(std::memcmp(to + 3 * x, from + 3 * Nearest(x, w, sourceW), 3) == 0, "pixel");
    }
    for (uint64_t filler = 3 * w; filler < stride; ++filler) {
      Check(to[filler] == 0, "row filler");
    }
  }
}

}  // namespace

int32_t ZelvoFuzzPercent(uint8_t low, uint8_t high) {
  const uint32_t code = static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 8;
  // Ordinary scales up to 10x keep every destination small; the extreme
  // ones come from the table and give refusals or zero-sized images.
  if (code >= 0xFFF0) {
    return kPercentCodes[code - 0xFFF0];
  }
  // The remainder 0..1200 becomes -200..1000 percent, so code 300 gives 100. The negative part
  // exercises the refusal of negative scales.
  return static_cast<int32_t>(code % 1201) - 200;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const Folder &folder = TheFolder();
  const size_t sourceSize = size - 2;
  const int32_t percent = ZelvoFuzzPercent(data[size - 2], data[size - 1]);
  WriteFile(folder.path + "/in.bmp", data, sourceSize);
  // Rewritten for every input, because an earlier successful call has replaced it.
  WriteFile(folder.path + "/out.bmp", kOldDestination, sizeof kOldDestination);

  const int32_t status = BitmapResize(folder.source.c_str(), folder.destination.c_str(), percent);
  Check(status == 1 || status == 2 || status == 3 || status == 4 || status == 999,
        "status outside 1, 2, 3, 4, 999");
  const Expected expected = Judge(data, sourceSize, percent);
  // A refusal must match the oracle's status exactly. An accepted source may also end in status 4,
  // since Judge looks only at the source and scale, not at whether the system could write the
  // file.
  if (expected.status != ZELVO_STATUS_DONE) {
    if (status != expected.status) {
      std::fprintf(stderr, "status %d, expected %d\n", static_cast<int>(status),
                   static_cast<int>(expected.status));
      Fail("wrong status for a refused source");
    }
  } else {
    Check(status == ZELVO_STATUS_DONE || status == ZELVO_STATUS_DESTINATION_NOT_WRITTEN,
          "a source the rules accept was refused");
  }
  const std::vector<uint8_t> out = ReadFile(folder.path + "/out.bmp");
  if (status == ZELVO_STATUS_DONE) {
    CheckDestination(out, data, expected);
  } else {
    Check(out.size() == sizeof kOldDestination &&
              std::memcmp(out.data(), kOldDestination, out.size()) == 0,
          "a failed call changed the old destination");
  }
  // Compared with the input in memory; the zero-size case skips memcmp, as an empty vector's
  // data() may be null.
  const std::vector<uint8_t> source = ReadFile(folder.path + "/in.bmp");
  Check(source.size() == sourceSize &&
            (sourceSize == 0 || std::memcmp(source.data(), data, sourceSize) == 0),
        "the source was changed");
  CheckFolderHoldsOnlyItsFiles(folder.path);
  return 0;
}
