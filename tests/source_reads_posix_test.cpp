// SPDX-License-Identifier: MIT
// The source as it is read, not as it was judged: files cut short or
// failing while the resize runs, files changed between the two opens, and
// sources that are streams (a pipe, a FIFO) read through their one open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "child_process_posix.h"
#include "fault_child_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kRefused = ZELVO_STATUS_SOURCE_REFUSED;
constexpr int32_t kTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

// Writes bytes to fd and closes it, on a thread of its own, as the other
// end of a pipe would; a reader gone stops it without a signal.
std::thread FeedAndClose(int fd, const std::vector<uint8_t> &bytes) {
  return std::thread([fd, &bytes] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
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

TEST(SourceReads, CutShortWhileResizingIsAStatusNeverASignal) {
  // 9 MB, so the resize takes long enough to be cut at different moments.
  const Pixels pixels = PatternPixels(2000, 1500);
  const auto source = EncodeBmp(pixels);
  const Pixels half = ReferenceResize(pixels, 1000, 750);
  const uint64_t lengths[] = {0, 30, 54 + 6000 * 3, source.size() / 2, source.size() - 100};
  std::mt19937 random(7);
  TempFolder folder;
  const fs::path in = folder / "in.bmp";
  const fs::path out = folder / "out.bmp";
  int refused = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    WriteBytes(in, source);
    WriteBytes(out, kOld);
    const uint64_t length = lengths[static_cast<size_t>(round) % std::size(lengths)];
    const auto delay = std::chrono::microseconds(random() % 20000);
    const pid_t child = fork();
    if (child == 0) {
      const int32_t status = Resize(in, out, 50);
      _exit(status == kDone ? 0 : status == kRefused ? 3 : status == kTooShort ? 2 : 1);
    }
    std::this_thread::sleep_for(delay);
    ASSERT_EQ(truncate(in.c_str(), static_cast<off_t>(length)), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    // Cut before the call has read its headers, an empty file is too short.
    ASSERT_TRUE(code == 0 || code == 3 || (code == 2 && length < 14)) << "exit " << code;
    if (code != 0) {
      ++refused;
      EXPECT_EQ(ReadBytes(out), kOld);
    } else {
      EXPECT_EQ(DecodeDestination(ReadBytes(out)).bgr, half.bgr);
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
  }
  // Not asserted (timing decides), but shown: how many rounds were cut in time.
  RecordProperty("refused_rounds", refused);
}

// Bytes this thread has read through system calls so far.
uint64_t BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") {
      return value;
    }
  }
  return 0;
}

TEST(SourceReads, OnlySampledRowsAreRead) {
  if (BytesReadByThisThread() == 0) {
    GTEST_SKIP() << "/proc/thread-self/io is not available";
  }
  TempFolder folder;
  const Pixels pixels = PatternPixels(1000, 1000);
  WriteBytes(folder / "in.bmp", EncodeBmp(pixels));
  const uint64_t before = BytesReadByThisThread();
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", 10), kDone);
  const uint64_t read = BytesReadByThisThread() - before;
  // 10% is 99 x 99: 99 rows of 3000 bytes, the headers, and no more than a
  // page of anything else, of a 3 MB file.
  EXPECT_GE(read, uint64_t{99} * 3000);
  EXPECT_LE(read, uint64_t{99} * 3000 + 4096);
  EXPECT_EQ(DecodeDestination(ReadBytes(folder / "out.bmp")).bgr,
            ReferenceResize(pixels, 99, 99).bgr);
}

TEST(SourceReads, PipesAndFifosAreReadThroughOneOpen) {
  const Pixels pixels = PatternPixels(120, 90);
  // Bottom-up and top-down: both read in file order, without seeking.
  for (const bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    SourceLayout layout;
    layout.topDown = topDown;
    layout.gap = 7;
    const auto source = EncodeBmp(pixels, layout);
    TempFolder folder;
    WriteBytes(folder / "in.bmp", source);
    for (const int32_t percent : {33, 100, 250}) {
      SCOPED_TRACE(percent);
      ASSERT_EQ(Resize(folder / "in.bmp", folder / "by-path.bmp", percent), kDone);
      const auto expected = ReadBytes(folder / "by-path.bmp");

      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      std::thread writer = FeedAndClose(ends[1], source);
      const int32_t status =
          Resize("/dev/fd/" + std::to_string(ends[0]), folder / "from-pipe.bmp", percent);
      writer.join();
      close(ends[0]);
      EXPECT_EQ(status, kDone);
      EXPECT_EQ(ReadBytes(folder / "from-pipe.bmp"), expected);

      // A FIFO whose writer has finished before the read ends.
      const fs::path fifo = folder / "fifo";
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      std::thread fifoWriter([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        FeedAndClose(fd, source).join();
      });
      EXPECT_EQ(Resize(fifo, folder / "from-fifo.bmp", percent), kDone);
      fifoWriter.join();
      EXPECT_EQ(ReadBytes(folder / "from-fifo.bmp"), expected);
      fs::remove(fifo);
    }
  }
}

TEST(SourceReads, AStreamsClaimReservesNothing) {
  // 20000 x 20000 claimed (1.2 GB of rows), 1% asked: a 200 x 200 result.
  // The stream holds three rows, then ends: refused, within a small limit.
  auto claim = EncodeBmp(PatternPixels(4, 3));
  PutU32(claim, 18, 20000);
  PutU32(claim, 22, 20000);
  claim.resize(54 + 3 * 60000);
  TempFolder folder;
  WriteBytes(folder / "out.bmp", kOld);
  const uint64_t headroom = uint64_t{64} << 20;
  const uint64_t limit = AddressSpaceInUse() + headroom;
  const int code = InChild([&] {
    int ends[2];
    if (pipe(ends) != 0) {
      return 10;
    }
    // Started before the limit: a thread's stack is address space too.
    std::thread writer = FeedAndClose(ends[1], claim);
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    // _exit, not return: the writer may still be waiting for a reader.
    if (setrlimit(RLIMIT_AS, &rl) != 0) {
      _exit(100);
    }
    // Emulators may accept the limit without applying it.
    void *probe = mmap(nullptr, static_cast<size_t>(2 * headroom), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED) {
      munmap(probe, static_cast<size_t>(2 * headroom));
      _exit(101);
    }
    const int32_t status = Resize("/dev/fd/" + std::to_string(ends[0]), folder / "out.bmp", 1);
    writer.join();
    return status == kRefused ? 0 : 1;
  });
  if (code == 101) {
    GTEST_SKIP() << "RLIMIT_AS is not enforced in this environment (an emulator?)";
  }
  EXPECT_NE(code, 100) << "RLIMIT_AS could not be set";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(folder / "out.bmp"), kOld);
}

// The status of resizing bytes given as a file, through a pipe or through
// a FIFO, into destination.
enum class SourceForm { kFile, kPipe, kFifo };

int32_t ResizeFrom(SourceForm form, const std::vector<uint8_t> &bytes, const TempFolder &folder,
                   const fs::path &destination, int32_t percent) {
  if (form == SourceForm::kFile) {
    WriteBytes(folder / "in.bmp", bytes);
    return Resize(folder / "in.bmp", destination, percent);
  }
  if (form == SourceForm::kPipe) {
    int ends[2];
    if (pipe(ends) != 0) {
      return -1;
    }
    std::thread writer = FeedAndClose(ends[1], bytes);
    const int32_t status = Resize("/dev/fd/" + std::to_string(ends[0]), destination, percent);
    close(ends[0]);
    writer.join();
    return status;
  }
  const fs::path fifo = folder / "fifo";
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    return -1;
  }
  std::thread writer([&] { FeedAndClose(open(fifo.c_str(), O_WRONLY), bytes).join(); });
  const int32_t status = Resize(fifo, destination, percent);
  writer.join();
  fs::remove(fifo);
  return status;
}

TEST(SourceReads, AStreamCutShortAfterItsLastSampledRowIsRefusedAsTheFileIs) {
  // Each stream ends where the file does: before rows the resize does not
  // sample. The header says every row must be there, so every form gives
  // the status the file gives, and the destination is left as it was.
  auto tenByTen = EncodeBmp(PatternPixels(10, 10));
  tenByTen.resize(342);  // of the 372 bytes its rows need; 20% samples none of the top row
  SourceLayout topDown;
  topDown.topDown = true;
  auto topDownCut = EncodeBmp(PatternPixels(100, 100), topDown);
  topDownCut.resize(topDownCut.size() - 300);  // its bottom row, which 50% does not sample
  auto claimOnly = EncodeBmp(PatternPixels(1, 1));
  claimOnly.resize(54);
  PutU32(claimOnly, 18, 2147483647);  // a height of 1 at 50%: a 0-sided image
  const struct {
    const char *name;
    std::vector<uint8_t> bytes;
    int32_t percent;
    int32_t status;
  } cases[] = {{"10 x 10 cut in its last row", tenByTen, 20, kRefused},
               {"top-down without its last row", topDownCut, 50, kRefused},
               {"2147483647 x 1 of headers alone", claimOnly, 50, kRefused},
               {"10 x 10 whole", EncodeBmp(PatternPixels(10, 10)), 20, kDone}};
  for (const auto &c : cases) {
    for (const SourceForm form : {SourceForm::kFile, SourceForm::kPipe, SourceForm::kFifo}) {
      SCOPED_TRACE(std::string(c.name) + (form == SourceForm::kFile   ? ", file"
                                          : form == SourceForm::kPipe ? ", pipe"
                                                                      : ", FIFO"));
      TempFolder folder;
      WriteBytes(folder / "out.bmp", kOld);
      EXPECT_EQ(ResizeFrom(form, c.bytes, folder, folder / "out.bmp", c.percent), c.status);
      if (c.status != kDone) {
        EXPECT_EQ(ReadBytes(folder / "out.bmp"), kOld);
      } else {
        EXPECT_EQ(ReadBytes(folder / "out.bmp").size(), 58u);
      }
    }
  }
}

// A file of headers claiming width x height pixels, all of them a hole:
// zeros that take no space.
void WriteSparseSource(const fs::path &path, uint32_t width, int32_t height) {
  auto headers = EncodeBmp(PatternPixels(1, 1));
  headers.resize(54);
  PutU32(headers, 18, width);
  PutU32(headers, 22, static_cast<uint32_t>(height));
  WriteBytes(path, headers);
  const uint64_t stride = (uint64_t{width} * 3 + 3) / 4 * 4;
  const uint64_t rows = static_cast<uint64_t>(height < 0 ? -int64_t{height} : int64_t{height});
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(54 + rows * stride)), 0);
}

int32_t NewSide(int64_t side, int32_t percent) {
  return static_cast<int32_t>(static_cast<float>(side) * (static_cast<float>(percent) * 0.01f));
}

TEST(SourceReads, RowsOfAnyWidthAreResizedAsOnEveryCpuInASmallAddressSpace) {
  // Rows past 4 GiB (4294967298 bytes, which a 32-bit size_t would wrap to
  // 2, and the widest the format states) and a row of 300 MB, top-down:
  // the same status and bytes on every CPU, within 64 MiB of address space.
  const struct {
    uint32_t width;
    int32_t height, percent;
  } cases[] = {{1431655766, 101, 1}, {2147483647, 100, 1}, {100000000, -2, 50}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    TempFolder folder(SparseFilesBase());
    WriteSparseSource(folder / "wide.bmp", c.width, c.height);
    // In this process, not a child, so the emulator of a cross build runs
    // it too; the soft limit only, which is given back after.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(AddressSpaceInUse() + (uint64_t{64} << 20));
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    // Emulators may accept the limit without applying it: then only the
    // status and the bytes are checked.
    void *probe = mmap(nullptr, size_t{128} << 20, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const int32_t status = Resize(folder / "wide.bmp", folder / "out.bmp", c.percent);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    RecordProperty("address_space_limited", probe == MAP_FAILED ? "yes" : "no");
    if (probe != MAP_FAILED) {
      munmap(probe, size_t{128} << 20);
    }
    EXPECT_EQ(status, kDone);
    const int32_t width = NewSide(c.width, c.percent);
    const int32_t height = NewSide(c.height < 0 ? -c.height : c.height, c.percent);
    const uint64_t stride = (uint64_t(width) * 3 + 3) / 4 * 4;
    const auto out = ReadBytes(folder / "out.bmp");
    ASSERT_EQ(out.size(), 54 + stride * static_cast<uint64_t>(height));
    EXPECT_EQ(GetU32(out, 2), out.size());
    EXPECT_EQ(GetU32(out, 18), static_cast<uint32_t>(width));
    EXPECT_EQ(GetU32(out, 22), static_cast<uint32_t>(height));
    EXPECT_EQ(std::count(out.begin() + 54, out.end(), 0), static_cast<ptrdiff_t>(out.size() - 54));
  }
}

#if defined(ZELVO_FILE_FAULTS_LIBRARY)
TEST(SourceReads, AStreamPassesOverAGapInLargeReads) {
  // A 1 x 1 image 20 MB past its headers, through a pipe: its one row is a
  // 3-byte read, but the gap before it goes in large blocks. Reads from a
  // pipe come back as the writer fills its pages, 4 KiB or more each.
  SourceLayout layout;
  layout.gap = 20 << 20;
  const auto source = EncodeBmp(PatternPixels(1, 1), layout);
  TempFolder folder;
  WriteBytes(folder / "in.bmp", source);
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "by-path.bmp", 100), kDone);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  std::thread writer = FeedAndClose(ends[1], source);
  const fs::path counted = folder / "reads";
  const int32_t status =
      ResizeWithFaults("/dev/stdin", folder / "from-pipe.bmp",
                       {"ZELVO_FAULT_COUNT_READS=" + counted.string()}, nullptr, 100, ends[0]);
  writer.join();
  EXPECT_EQ(status, kDone);
  EXPECT_EQ(ReadBytes(folder / "from-pipe.bmp"), ReadBytes(folder / "by-path.bmp"));
  std::ifstream count(counted);
  uint64_t reads = 0;
  ASSERT_TRUE(count >> reads);
  EXPECT_GT(reads, 0u);
  EXPECT_LE(reads, source.size() / 4096 + 64);
}

TEST(SourceReads, AStreamIsHeldWhereTheFileSystemHasNoNamelessFiles) {
  // A top-down pipe into a FIFO is held in TMPDIR. Where the file system
  // refuses O_TMPFILE (overlayfs before Linux 6.6, NFS), the copy takes a
  // fresh name that goes at once: the bytes of the file form, and nothing
  // left behind.
  SourceLayout topDown;
  topDown.topDown = true;
  const auto source = EncodeBmp(PatternPixels(300, 200), topDown);
  TempFolder folder;
  WriteBytes(folder / "in.bmp", source);
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "by-path.bmp", 150), kDone);
  fs::create_directory(folder / "spill");
  const fs::path fifo = folder / "out.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A writer of the test's own keeps the reader from its end of file until
  // the child is done.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int keeper = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(keeper, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK), 0);
  std::vector<uint8_t> received;
  std::thread drain([&] {
    uint8_t chunk[65536];
    for (ssize_t got; (got = read(reader, chunk, sizeof chunk)) > 0;) {
      received.insert(received.end(), chunk, chunk + got);
    }
  });
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  std::thread writer = FeedAndClose(ends[1], source);
  int error = 0;
  const int32_t status = ResizeWithFaults(
      "/dev/stdin", fifo, {"ZELVO_FAULT_NO_TMPFILE=1", "TMPDIR=" + (folder / "spill").string()},
      &error, 150, ends[0]);
  writer.join();
  close(keeper);
  drain.join();
  close(reader);
  EXPECT_EQ(status, kDone) << "errno " << error;
  EXPECT_EQ(received, ReadBytes(folder / "by-path.bmp"));
  EXPECT_TRUE(fs::is_empty(folder / "spill"));
}

TEST(SourceReads, AFailedOrShortReadInTheMiddleRefusesTheSource) {
  // At 50% the 300 sampled rows of 3000 bytes are read in about seven runs
  // and written in about three bands; the offsets fall in the first run, in
  // the middle of the walk and in its last row.
  const auto source = EncodeBmp(PatternPixels(1000, 600));
  const std::string firstRun = std::to_string(54 + 3000 + 10);  // file row 0 is not sampled
  const std::string middle = std::to_string(54 + 300 * 3000);
  const std::string lastRow = std::to_string(source.size() - 10);
  const struct {
    const char *kind;
    std::string at;
    bool destinationFolderMissing;
  } cases[] = {{"eio", firstRun, false},
               {"eio", middle, false},
               {"short", middle, false},
               {"short", lastRow, false},
               {"zeros", middle, false},
               // With nowhere to write, the source is still read to its end.
               {"eio", middle, true},
               {"zeros", lastRow, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " at " + c.at +
                 (c.destinationFolderMissing ? ", no folder" : ""));
    TempFolder folder;
    WriteBytes(folder / "in.bmp", source);
    WriteBytes(folder / "out.bmp", kOld);
    const fs::path destination =
        c.destinationFolderMissing ? folder / "missing" / "out.bmp" : folder / "out.bmp";
    EXPECT_EQ(
        ResizeWithFaults(folder / "in.bmp", destination,
                         {std::string("ZELVO_FAULT_KIND=") + c.kind, "ZELVO_FAULT_AT=" + c.at}),
        kRefused);
    EXPECT_EQ(ReadBytes(folder / "out.bmp"), kOld);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
  }
  // The same settings with a fault past the end of the file: the child itself works.
  TempFolder folder;
  WriteBytes(folder / "in.bmp", source);
  EXPECT_EQ(ResizeWithFaults(folder / "in.bmp", folder / "out.bmp",
                             {"ZELVO_FAULT_KIND=eio", "ZELVO_FAULT_AT=99999999"}),
            kDone);
  EXPECT_EQ(DecodeDestination(ReadBytes(folder / "out.bmp")).bgr,
            ReferenceResize(PatternPixels(1000, 600), 500, 300).bgr);
}
#endif

}  // namespace
}  // namespace zelvo_test
