// The image is read through a second open of the source. A FIFO lets the
// test hand different bytes to each open, deterministically.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "test_support.h"

namespace zelvo_test {
namespace {

// Opens the FIFO for writing (which waits for the first reader) and queues
// the first file's 54 header bytes followed by the whole second file. The
// first open of the source reads just the headers; the second finds the
// rest. The write end stays open so the queued bytes outlive the first
// reader's close.
int QueueBothOpens(const fs::path &fifo, const std::vector<uint8_t> &first,
                   const std::vector<uint8_t> &second) {
  const int fd = open(fifo.c_str(), O_WRONLY);
  std::vector<uint8_t> bytes(first.begin(), first.begin() + 54);
  bytes.insert(bytes.end(), second.begin(), second.end());
  // Small enough for the pipe's buffer: one write, never blocked.
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    return -1;
  }
  return fd;
}

TEST(SourceChanges, ImageMustStillMatchTheJudgedHeaders) {
  const auto original = EncodeBmp(PatternPixels(8, 6));
  auto changed = original;
  PutU32(changed, 38, 1);  // only the resolution differs
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  const struct {
    const char *name;
    const std::vector<uint8_t> &second;
    int32_t status;
  } cases[] = {{"same bytes", original, ZELVO_STATUS_DONE},
               {"headers changed", changed, ZELVO_STATUS_SOURCE_REFUSED}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBytes(folder / "out.bmp", old);
    ASSERT_EQ(mkfifo((folder / "in.bmp").c_str(), 0600), 0);
    int writeEnd = -1;
    std::thread writer([&] { writeEnd = QueueBothOpens(folder / "in.bmp", original, c.second); });
    const int32_t status = Resize(folder / "in.bmp", folder / "out.bmp", 100);
    writer.join();
    ASSERT_GE(writeEnd, 0);
    close(writeEnd);
    EXPECT_EQ(status, c.status);
    if (status == ZELVO_STATUS_DONE) {
      EXPECT_EQ(DecodeDestination(ReadBytes(folder / "out.bmp")).bgr, PatternPixels(8, 6).bgr);
    } else {
      EXPECT_EQ(ReadBytes(folder / "out.bmp"), old);
    }
  }
}

}  // namespace
}  // namespace zelvo_test
