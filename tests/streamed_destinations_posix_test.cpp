// SPDX-License-Identifier: MIT
// Destinations written in place (a FIFO, a pipe through /dev/fd) get the
// bytes a file gets, band by band as they are made, in every order the
// source can be read in; a stream that cannot be read in that order is
// held on disk first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "child_process_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;

// Everything read from fd until its end, slowly when asked: the writer
// then waits on a full pipe.
std::thread Collect(int fd, bool slowly, std::vector<uint8_t> *received) {
  return std::thread([fd, slowly, received] {
    uint8_t chunk[16384];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) {
      received->insert(received->end(), chunk, chunk + got);
      if (slowly) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    close(fd);
  });
}

// Writes bytes into fd and closes it, as another process's pipe would.
// The resize stops reading after the last row it samples.
std::thread Feed(int fd, const std::vector<uint8_t> &bytes) {
  return std::thread([fd, &bytes] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
      if (put <= 0) {
        break;
      }
      done += static_cast<size_t>(put);
    }
    close(fd);
  });
}

// The status of resizing source (the bytes, fed through a pipe when
// fromPipe) into a FIFO read slowly, and what the FIFO gave.
int32_t ResizeIntoFifo(const TempFolder &folder, const std::vector<uint8_t> &source, bool fromPipe,
                       int32_t percent, std::vector<uint8_t> *received) {
  const fs::path fifo = folder / "fifo";
  fs::remove(fifo);
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    return -1;
  }
  // The reader is there before the call, which does not wait for one; a
  // second writer keeps it from seeing an end before the call writes.
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int keeper = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (readEnd < 0 || keeper < 0 || fcntl(readEnd, F_SETFL, 0) != 0) {
    return -1;
  }
  std::thread reader = Collect(readEnd, true, received);
  int32_t status = -1;
  if (fromPipe) {
    int ends[2];
    if (pipe(ends) == 0) {
      std::thread writer = Feed(ends[1], source);
      status = Resize("/dev/fd/" + std::to_string(ends[0]), fifo, percent);
      close(ends[0]);
      writer.join();
    }
  } else {
    WriteBytes(folder / "in.bmp", source);
    status = Resize(folder / "in.bmp", fifo, percent);
  }
  close(keeper);
  reader.join();
  return status;
}

struct StreamCase {
  const char *name;
  int32_t width, height, percent;
  bool topDown, fromPipe;
};

void PrintTo(const StreamCase &c, std::ostream *out) {
  *out << c.name;
}

class StreamedTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamedTest, AFifoGetsWhatAFileGets) {
  const StreamCase &c = GetParam();
  SourceLayout layout;
  layout.topDown = c.topDown;
  const auto source = EncodeBmp(PatternPixels(c.width, c.height), layout);
  TempFolder folder;
  WriteBytes(folder / "plain.bmp", source);
  ASSERT_EQ(Resize(folder / "plain.bmp", folder / "out.bmp", c.percent), kDone);
  std::vector<uint8_t> received;
  EXPECT_EQ(ResizeIntoFifo(folder, source, c.fromPipe, c.percent, &received), kDone);
  EXPECT_TRUE(received == ReadBytes(folder / "out.bmp"))
      << received.size() << " bytes received, " << fs::file_size(folder / "out.bmp") << " written";
}

INSTANTIATE_TEST_SUITE_P(Orders, StreamedTest,
                         ::testing::Values(
                             // Bands of 174 rows, streamed from a file in either order and from
                             // a bottom-up pipe.
                             StreamCase{"BottomUpFile", 1000, 900, 50, false, false},
                             StreamCase{"TopDownFile", 1000, 900, 150, true, false},
                             StreamCase{"BottomUpPipe", 1000, 900, 150, false, true},
                             // A top-down pipe fills the image from its end: held, then written.
                             StreamCase{"TopDownPipeHeld", 1000, 900, 150, true, true},
                             // Rows in pieces: rows alike made again for each row from a file;
                             // a pipe cannot give them twice, so that image is held.
                             StreamCase{"PiecesAlikeFile", 50000, 4, 200, false, false},
                             StreamCase{"PiecesAlikePipeHeld", 50000, 4, 200, false, true},
                             StreamCase{"PiecesPipe", 100000, 5, 50, false, true}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(Streamed, ASourceEndingHalfwayLeavesTheFirstBandsAndRefuses) {
  // 1000 x 900 at 50%: bands of 174 rows; the pipe ends two thirds in, so
  // the bands made before it went out, and nothing after.
  const auto source = EncodeBmp(PatternPixels(1000, 900));
  TempFolder folder;
  WriteBytes(folder / "in.bmp", source);
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", 50), kDone);
  const auto whole = ReadBytes(folder / "out.bmp");
  const std::vector<uint8_t> cut(source.begin(), source.begin() + source.size() * 2 / 3);
  std::vector<uint8_t> received;
  EXPECT_EQ(ResizeIntoFifo(folder, cut, true, 50, &received), ZELVO_STATUS_SOURCE_REFUSED);
  EXPECT_GT(received.size(), 54u);
  ASSERT_LT(received.size(), whole.size());
  EXPECT_TRUE(std::equal(received.begin(), received.end(), whole.begin()));
}

TEST(Streamed, AStreamCutShortPastItsLastSampledRowLeavesTheWholeImageAndRefuses) {
  // 2000 x 1800 at 25% samples every fourth row from the second from the
  // top: a pipe cut inside the top row, the file's last, gives every band
  // (the last, partial block of them included), then 3.
  const auto source = EncodeBmp(PatternPixels(2000, 1800));
  TempFolder folder;
  WriteBytes(folder / "in.bmp", source);
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", 25), kDone);
  const std::vector<uint8_t> cut(source.begin(), source.end() - 10);
  std::vector<uint8_t> received;
  EXPECT_EQ(ResizeIntoFifo(folder, cut, true, 25, &received), ZELVO_STATUS_SOURCE_REFUSED);
  EXPECT_TRUE(received == ReadBytes(folder / "out.bmp")) << received.size() << " bytes received";
}

TEST(Streamed, PipesOfAnySizeTakeLittleAddressSpace) {
  // Sparse sources, so nothing but the call is large: 4000 x 3000 at 200%
  // (144 MB out) and 100000000 x 2 at 50% (150 MB out, a row in pieces),
  // into a pipe read as it fills, within 64 MiB of address space.
  const struct {
    uint32_t width, height;
    int32_t percent;
    uint64_t bytes;
  } cases[] = {{4000, 3000, 200, 54 + uint64_t{24000} * 6000},
               {100000000, 2, 50, 54 + uint64_t{150000000}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.width);
    TempFolder folder(SparseFilesBase());
    auto headers = EncodeBmp(PatternPixels(1, 1));
    headers.resize(54);
    PutU32(headers, 18, c.width);
    PutU32(headers, 22, c.height);
    WriteBytes(folder / "in.bmp", headers);
    const uint64_t stride = (uint64_t{c.width} * 3 + 3) / 4 * 4;
    ASSERT_EQ(truncate((folder / "in.bmp").c_str(), static_cast<off_t>(54 + c.height * stride)), 0);
    const int code = InChild([&] {
      int ends[2];
      if (pipe(ends) != 0) {
        return 10;
      }
      // Started before the limit: a thread's stack is address space too.
      uint64_t count = 0;
      uint64_t nonZero = 0;
      std::thread reader([&] {
        static uint8_t chunk[65536];
        for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
          for (ssize_t i = 0; i < got; ++i) {
            nonZero += count + static_cast<uint64_t>(i) >= 54 && chunk[i] != 0;
          }
          count += static_cast<uint64_t>(got);
        }
      });
      const uint64_t limit = AddressSpaceInUse() + (uint64_t{64} << 20);
      rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      if (setrlimit(RLIMIT_AS, &rl) != 0) {
        _exit(100);
      }
      void *probe = mmap(nullptr, size_t{128} << 20, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (probe != MAP_FAILED) {
        _exit(101);  // an emulator that accepts the limit without applying it
      }
      const int32_t status =
          Resize(folder / "in.bmp", "/dev/fd/" + std::to_string(ends[1]), c.percent);
      close(ends[1]);
      reader.join();
      return status == kDone && count == c.bytes && nonZero == 0 ? 0 : 1;
    });
    if (code == 101) {
      GTEST_SKIP() << "RLIMIT_AS is not enforced in this environment (an emulator?)";
    }
    EXPECT_EQ(code, 0) << "another status, other bytes, or a signal (128 + its number)";
  }
}

// FNV-1a over bytes, folded into hash: compares images too large to keep.
uint64_t Fold(uint64_t hash, const uint8_t *bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    hash = (hash ^ bytes[i]) * 0x100000001b3u;
  }
  return hash;
}

constexpr uint64_t kFoldStart = 0xcbf29ce484222325u;

uint64_t FoldFile(const fs::path &path, uint64_t *size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(size_t{1} << 20);
  uint64_t hash = kFoldStart;
  *size = 0;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const size_t got = static_cast<size_t>(in.gcount());
    hash = Fold(hash, reinterpret_cast<const uint8_t *>(chunk.data()), got);
    *size += got;
  }
  return hash;
}

struct HeldRun {
  int32_t status = -1;
  uint64_t received = 0;  // bytes the destination pipe gave
  uint64_t hash = kFoldStart;
  bool limited = false;  // whether the address-space limit held
};

// In a child: source fed through a pipe, resized at percent into a pipe
// read as it fills, within 64 MiB of address space and with TMPDIR set to
// spill; ran gets what happened.
HeldRun ResizePipeToPipe(const std::vector<uint8_t> &source, int32_t percent,
                         const fs::path &spill) {
  int report[2];
  if (pipe(report) != 0) {
    return HeldRun{};
  }
  InChild([&] {
    HeldRun run;
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
        setenv("TMPDIR", spill.c_str(), 1) != 0) {
      _exit(10);
    }
    // Started before the limit: a thread's stack is address space too.
    std::thread writer = Feed(in[1], source);
    std::thread reader([&] {
      static uint8_t chunk[65536];
      for (ssize_t got; (got = read(out[0], chunk, sizeof chunk)) > 0;) {
        run.hash = Fold(run.hash, chunk, static_cast<size_t>(got));
        run.received += static_cast<uint64_t>(got);
      }
    });
    const uint64_t limit = AddressSpaceInUse() + (uint64_t{64} << 20);
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    void *probe = MAP_FAILED;
    if (setrlimit(RLIMIT_AS, &rl) == 0) {
      probe = mmap(nullptr, size_t{128} << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
      run.limited = probe == MAP_FAILED;
    }
    run.status =
        Resize("/dev/fd/" + std::to_string(in[0]), "/dev/fd/" + std::to_string(out[1]), percent);
    close(in[0]);
    close(out[1]);
    writer.join();
    reader.join();
    const bool sent = write(report[1], &run, sizeof run) == sizeof run;
    _exit(sent ? 0 : 11);
    return 0;
  });
  close(report[1]);
  HeldRun run;
  if (read(report[0], &run, sizeof run) != sizeof run) {
    run.status = -1;
  }
  close(report[0]);
  return run;
}

TEST(Streamed, HeldOrdersTakeLittleAddressSpaceAndGiveTheBytesOfTheFile) {
  // A top-down stream into a pipe gives the image's last rows first, and an
  // enlarged stream in pieces would be read twice: both are held on disk
  // and read again. 81 MB out each, from 9 MB in, within 64 MiB.
  SourceLayout topDown;
  topDown.topDown = true;
  const struct {
    const char *name;
    std::vector<uint8_t> source;
    int32_t percent;
  } cases[] = {{"top-down", EncodeBmp(PatternPixels(2000, 1500), topDown), 300},
               {"enlarged in pieces", EncodeBmp(PatternPixels(100000, 30)), 300}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBytes(folder / "in.bmp", c.source);
    ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", c.percent), kDone);
    uint64_t size = 0;
    const uint64_t expected = FoldFile(folder / "out.bmp", &size);
    fs::remove(folder / "out.bmp");
    fs::create_directory(folder / "spill");
    const HeldRun run = ResizePipeToPipe(c.source, c.percent, folder / "spill");
    EXPECT_EQ(run.status, kDone);
    EXPECT_EQ(run.received, size);
    EXPECT_EQ(run.hash, expected);
    RecordProperty("address_space_limited", run.limited ? "yes" : "no");
    // The held copy had no name and went with the call.
    EXPECT_TRUE(fs::is_empty(folder / "spill"));
  }
}

TEST(Streamed, AClaimWithoutPixelsIsRefusedAtOnceHoldingNothing) {
  // 54 bytes claiming 37000 x 37000 top-down at 100%, and 90000 x 7000
  // enlarged in pieces at 110%: both orders are held, but nothing came, so
  // nothing is held and nothing written.
  auto topDown = EncodeBmp(PatternPixels(1, 1));
  topDown.resize(54);
  PutU32(topDown, 18, 37000);
  PutU32(topDown, 22, static_cast<uint32_t>(-37000));
  auto wide = topDown;
  PutU32(wide, 18, 90000);
  PutU32(wide, 22, 7000);
  for (const auto &c : {std::make_pair(topDown, 100), std::make_pair(wide, 110)}) {
    TempFolder folder;
    fs::create_directory(folder / "spill");
    const HeldRun run = ResizePipeToPipe(c.first, c.second, folder / "spill");
    EXPECT_EQ(run.status, ZELVO_STATUS_SOURCE_REFUSED);
    EXPECT_EQ(run.received, 0u);
    EXPECT_TRUE(fs::is_empty(folder / "spill"));
  }
}

TEST(Streamed, AHeldCopyLeavesNothingWhenTheProcessIsKilled) {
  // The copy has no name from the start: a process killed while it fills
  // it leaves nothing in TMPDIR. Half of a 4.5 MB top-down stream is given
  // (the writes return once the child has read all but a pipe's worth),
  // then the child is killed.
  SourceLayout topDown;
  topDown.topDown = true;
  const auto source = EncodeBmp(PatternPixels(1000, 1500), topDown);
  TempFolder folder;
  fs::create_directory(folder / "spill");
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[1]);
    setenv("TMPDIR", (folder / "spill").c_str(), 1);
    Resize("/dev/fd/" + std::to_string(ends[0]), "/dev/null", 100);
    _exit(0);
  }
  close(ends[0]);
  const size_t half = source.size() / 2;
  size_t done = 0;
  while (done < half) {
    const ssize_t put = write(ends[1], source.data() + done, half - done);
    if (put <= 0) {
      break;
    }
    done += static_cast<size_t>(put);
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ends[1]);
  EXPECT_EQ(done, half);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::is_empty(folder / "spill"));
}

TEST(Streamed, AHeldCopyThatCannotBeMadeOrFilledIsStatusFourWithItsReason) {
  // The copy goes in TMPDIR: a missing folder is ENOENT; a file-size limit
  // below the source's 120 KB is EFBIG. The pipe it was for takes nothing.
  SourceLayout topDown;
  topDown.topDown = true;
  const auto source = EncodeBmp(PatternPixels(200, 200), topDown);
  for (const bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "file-size limit" : "no folder");
    TempFolder folder;
    const fs::path spill = limited ? folder / "spill" : folder / "missing";
    if (limited) {
      fs::create_directory(spill);
    }
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    InChild([&] {
      int ends[2];
      if (limited) {
        const rlimit size{65536, 65536};
        setrlimit(RLIMIT_FSIZE, &size);
      }
      if (pipe2(ends, O_CLOEXEC) != 0 || setenv("TMPDIR", spill.c_str(), 1) != 0) {
        _exit(10);
      }
      std::thread writer = Feed(ends[1], source);
      int result[2] = {Resize("/dev/fd/" + std::to_string(ends[0]), "/dev/null", 100), errno};
      close(ends[0]);
      writer.join();
      _exit(write(report[1], result, sizeof result) == sizeof result ? 0 : 11);
      return 0;
    });
    close(report[1]);
    int result[2] = {-1, 0};
    EXPECT_EQ(read(report[0], result, sizeof result), static_cast<ssize_t>(sizeof result));
    close(report[0]);
    EXPECT_EQ(result[0], ZELVO_STATUS_DESTINATION_NOT_WRITTEN);
    EXPECT_EQ(result[1], limited ? EFBIG : ENOENT);
  }
}

}  // namespace
}  // namespace zelvo_test
