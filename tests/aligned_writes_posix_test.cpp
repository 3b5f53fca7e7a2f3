// SPDX-License-Identifier: MIT
// How a new file is written: in whole 256 KiB blocks at multiples of 256
// KiB, the headers with the first pixels, whatever the shape, the order
// the rows come in or where a write gives out. The positional writes are
// logged by the fault library in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process_posix.h"
#include "fault_child_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr uint64_t kBlock = uint64_t{256} << 10;
const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

#if defined(ZELVO_FILE_FAULTS_LIBRARY)
// The fault library needs the native dynamic loader: not built across.

std::vector<std::pair<uint64_t, uint64_t>> LoggedWrites(const fs::path &log) {
  std::vector<std::pair<uint64_t, uint64_t>> writes;
  std::ifstream in(log);
  uint64_t offset = 0;
  uint64_t size = 0;
  while (in >> offset >> size) {
    writes.emplace_back(offset, size);
  }
  return writes;
}

// Writes bytes into fd and closes it, on a thread of its own.
std::thread Feed(int fd, const std::vector<uint8_t> &bytes) {
  return std::thread([fd, &bytes] {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
      if (put <= 0) {
        break;
      }
      done += static_cast<size_t>(put);
    }
    close(fd);
  });
}

struct ShapeCase {
  int32_t width;
  int32_t height;
  int32_t percent;
  bool topDownPipe;  // read forward from a pipe: the file's end is made first
  bool aligned;      // false where rows alike are written at several places
};

TEST(AlignedWrites, NewFilesAreWrittenInAlignedBlocksWithTheBytesOfTheReference) {
  const ShapeCase cases[] = {
      {100, 100, 100, false, true},    // one block, smaller than 256 KiB
      {4, 21840, 100, false, true},    // 262134 bytes: just short of a block
      {4, 21841, 100, false, true},    // 262146 bytes: just past one
      {1000, 600, 100, false, true},   // bands of 240000 bytes
      {1000, 600, 57, false, true},    // rows with filler
      {333, 777, 171, false, true},    // enlarged, rows made twice
      {2000, 300, 200, false, true},   // long rows taken twice, sent gathered
      {1500, 301, 150, false, true},   // the same, with filler
      {2, 1, 68300, false, true},      // 4100-byte rows all alike: 65 runs a block
      {3, 2, 45600, false, true},      // the same, a row in two runs at each step
      {1000, 600, 100, true, true},    // made from the file's end down
      {777, 333, 143, true, true},     // the same, with filler
      {100000, 2, 100, false, true},   // rows in pieces, one row at a time
      {100000, 2, 200, false, false},  // pieces written into two rows alike
  };
  for (const ShapeCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
                 std::to_string(c.percent) + (c.topDownPipe ? "% from a pipe" : "%"));
    TempFolder folder;
    const Pixels pixels = PatternPixels(c.width, c.height);
    SourceLayout layout;
    layout.topDown = c.topDownPipe;
    const auto source = EncodeBmp(pixels, layout);
    WriteBytes(folder / "in.bmp", source);
    const fs::path log = folder / "writes";
    const std::vector<std::string> settings = {"ZELVO_FAULT_LOG_WRITES=" + log.string()};
    int32_t status = -1;
    if (c.topDownPipe) {
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      std::thread feeder = Feed(ends[1], source);
      status =
          ResizeWithFaults("/dev/stdin", folder / "out.bmp", settings, nullptr, c.percent, ends[0]);
      feeder.join();
    } else {
      status =
          ResizeWithFaults(folder / "in.bmp", folder / "out.bmp", settings, nullptr, c.percent);
    }
    ASSERT_EQ(status, ZELVO_STATUS_DONE);
    const auto out = ReadBytes(folder / "out.bmp");
    const Pixels made = DecodeDestination(out);
    EXPECT_EQ(made.bgr, ReferenceResize(pixels, made.width, made.height).bgr);

    auto writes = LoggedWrites(log);
    ASSERT_FALSE(writes.empty());
    std::sort(writes.begin(), writes.end());
    uint64_t covered = 0;
    for (const auto &[offset, size] : writes) {
      EXPECT_EQ(offset, covered) << "writes overlap or leave a hole";
      covered = std::max(covered, offset + size);
      if (c.aligned) {
        EXPECT_EQ(offset % kBlock, 0u) << "a write at " << offset;
        const bool last = offset + size == out.size();
        EXPECT_TRUE(size == kBlock || last) << size << " bytes at " << offset;
      }
    }
    EXPECT_EQ(covered, out.size());
    if (c.aligned) {
      EXPECT_EQ(writes.size(), (out.size() + kBlock - 1) / kBlock) << "one write a block";
    }
  }
}

#endif

TEST(AlignedWrites, AWriteGivingOutAtOrPastABlockLeavesTheOldFile) {
  // 1000 x 600 at 100%: 1800054 bytes, seven blocks and a part.
  TempFolder folder;
  const auto source = EncodeBmp(PatternPixels(1000, 600));
  WriteBytes(folder / "in.bmp", source);
  WriteBytes(folder / "old.bmp", kOld);
  const fs::path in = folder / "in.bmp";
  const fs::path old = folder / "old.bmp";
  for (const rlim_t bytes : {rlim_t{kBlock - 1}, rlim_t{kBlock}, rlim_t{kBlock + 1},
                             rlim_t{3 * kBlock + 100}, rlim_t{1800053}}) {
    const int code = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_FSIZE, &limit);
      return Resize(in, old, 100) == ZELVO_STATUS_DESTINATION_NOT_WRITTEN &&
                     Resize(in, folder / "new.bmp", 100) == ZELVO_STATUS_DESTINATION_NOT_WRITTEN
                 ? 0
                 : 1;
    });
    EXPECT_EQ(code, 0) << "file size limit " << bytes;
  }
  EXPECT_EQ(ReadBytes(old), kOld);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bmp", "old.bmp"}));
}

}  // namespace
}  // namespace zelvo_test
