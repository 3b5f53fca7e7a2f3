// SPDX-License-Identifier: MIT
// BitmapResize in process on generated sources, each case next to a
// baseline that reads the whole source file and writes as many bytes as
// the destination has, with plain read and write calls: the cost of moving
// the same bytes through the file system, the limit a resize can approach.
// Both report bytes processed (source file + destination file), so the
// ratio of their rates reads off one run. Rates are per CPU second, which
// other work on the machine disturbs less than wall time.
//
// ZELVO_BENCHMARK_TINY=1 shrinks every source to a few pixels and runs each
// case once, to check that the benchmarks still work.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ZelvoResizer.h"

namespace {

struct Case {
  int32_t width;
  int32_t height;
  int32_t percent;
};

const Case kCases[] = {{4000, 3000, 50}, {4000, 3000, 100}, {4000, 3000, 200}, {640, 480, 10}};
constexpr int32_t kTinyDivisor = 100;

uint64_t RowStride(uint64_t width) {
  return (3 * width + 3) / 4 * 4;
}

void PutLittleEndian(uint8_t *to, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    to[i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// A bottom-up 24-bit BI_RGB file whose rows all differ, so no row is a copy
// of the one before.
std::vector<uint8_t> EncodeSource(int32_t width, int32_t height) {
  const uint64_t stride = RowStride(static_cast<uint64_t>(width));
  const uint64_t pixelBytes = stride * static_cast<uint64_t>(height);
  std::vector<uint8_t> file(static_cast<size_t>(54 + pixelBytes), 0);
  uint8_t *h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  PutLittleEndian(h + 2, static_cast<uint32_t>(file.size()), 4);
  PutLittleEndian(h + 10, 54, 4);
  PutLittleEndian(h + 14, 40, 4);
  PutLittleEndian(h + 18, static_cast<uint32_t>(width), 4);
  PutLittleEndian(h + 22, static_cast<uint32_t>(height), 4);
  PutLittleEndian(h + 26, 1, 2);
  PutLittleEndian(h + 28, 24, 2);
  PutLittleEndian(h + 34, static_cast<uint32_t>(pixelBytes), 4);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t *row = h + 54 + static_cast<size_t>(stride) * static_cast<size_t>(y);
    for (int32_t x = 0; x < 3 * width; ++x) {
      row[x] = static_cast<uint8_t>(x * 7 + y * 3);
    }
  }
  return file;
}

// The library's size rule, single precision throughout.
int32_t NewSide(int32_t side, int32_t percent) {
  const float factor = static_cast<float>(percent) * 0.01f;
  const float scaled = static_cast<float>(side) * factor;
  return static_cast<int32_t>(scaled);
}

uint64_t DestinationFileSize(const Case &c) {
  return 54 + RowStride(static_cast<uint64_t>(NewSide(c.width, c.percent))) *
                  static_cast<uint64_t>(NewSide(c.height, c.percent));
}

std::u16string Utf16(const std::string &ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The generated source and the destination path of one case, in a folder
// of their own that goes when the case is done.
class Files {
 public:
  explicit Files(const Case &c) {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zelvo-benchmark-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
      return;
    }
    folder_ = name.data();
    source_ = folder_ + "/source.bmp";
    destination_ = folder_ + "/destination.bmp";
    const std::vector<uint8_t> bytes = EncodeSource(c.width, c.height);
    FILE *f = std::fopen(source_.c_str(), "wb");
    ok_ = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok_ = f != nullptr && std::fclose(f) == 0 && ok_;
    sourceSize_ = bytes.size();
  }
  ~Files() {
    if (!folder_.empty()) {
      unlink(source_.c_str());
      unlink(destination_.c_str());
      rmdir(folder_.c_str());
    }
  }
  Files(const Files &) = delete;
  Files &operator=(const Files &) = delete;

  bool ok() const { return ok_; }
  const std::string &source() const { return source_; }
  const std::string &destination() const { return destination_; }
  uint64_t sourceSize() const { return sourceSize_; }

 private:
  std::string folder_;
  std::string source_;
  std::string destination_;
  uint64_t sourceSize_ = 0;
  bool ok_ = false;
};

void Resize(benchmark::State &state, Case c) {
  Files files(c);
  if (!files.ok()) {
    state.SkipWithError("cannot write the source");
    return;
  }
  const std::u16string source = Utf16(files.source());
  const std::u16string destination = Utf16(files.destination());
  for (auto _ : state) {
    if (BitmapResize(source.c_str(), destination.c_str(), c.percent) != ZELVO_STATUS_DONE) {
      state.SkipWithError("BitmapResize failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(files.sourceSize() + DestinationFileSize(c)));
}

// Reads the whole source, then writes the destination's size from the
// buffer (repeating it when the destination is the larger).
bool MoveBytes(const std::string &from, const std::string &to, uint64_t writeSize,
               std::vector<uint8_t> *buffer) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    return false;
  }
  size_t have = 0;
  ssize_t got = 0;
  while ((got = read(in, buffer->data() + have, buffer->size() - have)) > 0) {
    have += static_cast<size_t>(got);
  }
  close(in);
  if (got < 0 || have == 0) {
    return false;
  }
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    return false;
  }
  bool ok = true;
  for (uint64_t left = writeSize; ok && left > 0;) {
    const size_t part = static_cast<size_t>(left < have ? left : have);
    ok = write(out, buffer->data(), part) == static_cast<ssize_t>(part);
    left -= part;
  }
  return close(out) == 0 && ok;
}

void FileCopyBaseline(benchmark::State &state, Case c) {
  Files files(c);
  if (!files.ok()) {
    state.SkipWithError("cannot write the source");
    return;
  }
  const uint64_t writeSize = DestinationFileSize(c);
  std::vector<uint8_t> buffer(static_cast<size_t>(files.sourceSize()));
  for (auto _ : state) {
    if (!MoveBytes(files.source(), files.destination(), writeSize, &buffer)) {
      state.SkipWithError("file copy failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(files.sourceSize() + writeSize));
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const char *tinyVariable = std::getenv("ZELVO_BENCHMARK_TINY");
  const bool tiny = tinyVariable != nullptr && std::strcmp(tinyVariable, "1") == 0;
  for (Case c : kCases) {
    if (tiny) {
      c.width /= kTinyDivisor;
      c.height /= kTinyDivisor;
    }
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "/" +
                             std::to_string(c.percent) + "%";
    benchmark::internal::Benchmark *cases[] = {
        benchmark::RegisterBenchmark(("BitmapResize/" + name).c_str(), Resize, c),
        benchmark::RegisterBenchmark(("FileCopyBaseline/" + name).c_str(), FileCopyBaseline, c)};
    for (benchmark::internal::Benchmark *registered : cases) {
      registered->Unit(benchmark::kMillisecond);
      if (tiny) {
        registered->Iterations(1);
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
