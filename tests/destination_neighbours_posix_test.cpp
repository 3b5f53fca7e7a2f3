// SPDX-License-Identifier: MIT
// The destination against other users sharing a sticky, world-writable
// folder: links planted in any component of the path or anywhere in a
// chain, and FIFOs or files planted at the destination's name. The tests
// run as root and plant as other users, as an attacker on /tmp would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "child_process_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

// Test users; none needs to exist in the password file.
constexpr uid_t kCaller = 7000;
constexpr uid_t kNeighbour = 8000;
constexpr uid_t kFolderOwner = 8100;

// Long enough for any honest call; a call left waiting in an open ends.
constexpr unsigned kHangSeconds = 20;

void PlantLink(const fs::path &text, const fs::path &link, uid_t owner) {
  fs::create_symlink(text, link);
  ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
}

// The status of one call in a child as caller (0: the test's own user),
// ended by SIGALRM (-1) if it waits for ever.
int32_t ResizeInChild(const fs::path &source, const fs::path &destination, uid_t caller) {
  const int code = InChild([&] {
    alarm(kHangSeconds);
    if (caller != 0 && !BecomeUser(caller, caller)) {
      return 2;
    }
    const int32_t status = Resize(source, destination, 50);
    return status == kDone ? 0 : status == kNotWritten ? 4 : 1;
  });
  return code == 0 ? kDone : code == 4 ? kNotWritten : -1;
}

class NeighboursTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root to plant links and files owned by other users";
    }
    // 200 x 100: 15054 bytes at 50%.
    WriteBytes(folder_ / "in.bmp", EncodeBmp(PatternPixels(200, 100)));
    ASSERT_EQ(chmod((folder_ / "in.bmp").c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(Resize(folder_ / "in.bmp", reference_ / "half.bmp", 50), kDone);
    half_ = ReadBytes(reference_ / "half.bmp");
    // /tmp as a user's: sticky, world-writable, one owner.
    fs::create_directory(sticky_);
    ASSERT_EQ(chown(sticky_.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(chmod(sticky_.c_str(), 01777), 0);
    // A root-only folder the neighbour wants written.
    fs::create_directory(victim_);
    ASSERT_EQ(chmod(victim_.c_str(), 0700), 0);
    WriteBytes(victim_ / "config", kOld);
  }
  TempFolder folder_;
  TempFolder reference_;
  std::vector<uint8_t> half_;
  const fs::path sticky_ = folder_ / "sticky";
  const fs::path victim_ = folder_ / "victim";
};

TEST_F(NeighboursTest, LinksInEveryComponentAreFollowedOnlyAsTheKernelWould) {
  const fs::path open = folder_ / "open";
  fs::create_directory(open);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  PlantLink("../victim", sticky_ / "cache", kNeighbour);
  PlantLink("cache/config", sticky_ / "mine.bmp", 0);
  PlantLink(victim_, sticky_ / "own", 0);
  PlantLink("../victim", sticky_ / "theirs", kFolderOwner);
  PlantLink("../open", sticky_ / "deep", 0);
  PlantLink("../victim", open / "nlink", kNeighbour);
  PlantLink("own/config", sticky_ / "own.bmp", 0);
  const std::vector<std::string> planted = NamesIn(sticky_);

  const struct {
    const char *what;
    fs::path destination;
    const char *written;  // in victim, or nullptr
  } cases[] = {
      {"a neighbour's folder link", sticky_ / "cache" / "config", nullptr},
      {"a new name through it", sticky_ / "cache" / "new.bmp", nullptr},
      {"the caller's link through it", sticky_ / "mine.bmp", nullptr},
      {"it after ..", victim_ / ".." / "sticky" / "cache" / "config", nullptr},
      {"the caller's absolute folder link", sticky_ / "own" / "config", "config"},
      {"the caller's chain of two", sticky_ / "own.bmp", "config"},
      {"the folder owner's folder link", sticky_ / "theirs" / "new.bmp", "new.bmp"},
      {"a neighbour's link outside sticky folders", sticky_ / "deep" / "nlink" / "config",
       "config"},
      {"through .. and back", sticky_ / ".." / "victim" / "config", "config"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Resize(folder_ / "in.bmp", c.destination, 50), c.written ? kDone : kNotWritten);
    EXPECT_EQ(NamesIn(sticky_), planted);
    if (c.written == nullptr) {
      EXPECT_EQ(NamesIn(victim_), std::vector<std::string>{"config"});
      EXPECT_EQ(ReadBytes(victim_ / "config"), kOld);
    } else {
      EXPECT_EQ(ReadBytes(victim_ / c.written), half_);
      fs::remove(victim_ / "new.bmp");
      WriteBytes(victim_ / "config", kOld);
    }
  }
}

TEST_F(NeighboursTest, ChainsAreFollowedAsFarAsTheKernelFollowsThem) {
  // link-N names link-(N-1), ..., link-1 names the file: N links in a row.
  WriteBytes(folder_ / "end.bmp", kOld);
  fs::create_symlink("end.bmp", folder_ / "link-1");
  for (int n = 2; n <= 41; ++n) {
    fs::create_symlink("link-" + std::to_string(n - 1), folder_ / ("link-" + std::to_string(n)));
  }
  const std::vector<std::string> names = folder_.Names();
  bool kernelFollowed[2] = {};
  for (int i = 0; i < 2; ++i) {
    const fs::path head = folder_ / ("link-" + std::to_string(40 + i));
    SCOPED_TRACE(head.filename().string());
    const int fd = open(head.c_str(), O_WRONLY | O_CLOEXEC);
    kernelFollowed[i] = fd >= 0;
    if (fd >= 0) {
      close(fd);
    }
    EXPECT_EQ(Resize(folder_ / "in.bmp", head, 50), kernelFollowed[i] ? kDone : kNotWritten);
    EXPECT_EQ(ReadBytes(folder_ / "end.bmp"), kernelFollowed[i] ? half_ : kOld);
    WriteBytes(folder_ / "end.bmp", kOld);
  }
  EXPECT_NE(kernelFollowed[0], kernelFollowed[1]) << "the kernel followed 40 and 41 links alike";
  EXPECT_EQ(folder_.Names(), names);
}

TEST_F(NeighboursTest, PlantedFifosAndFilesAreRefusedUnlessTheFolderTrustsTheirOwner) {
  struct Case {
    const char *what;
    mode_t folderMode;
    uid_t fileOwner;
    uid_t caller;
    bool fifo;
    bool accepted;
  };
  const Case cases[] = {
      {"a neighbour's FIFO", 01777, kNeighbour, 0, true, false},
      {"a neighbour's FIFO, as a user", 01777, kNeighbour, kCaller, true, false},
      {"a neighbour's 0666 file", 01777, kNeighbour, 0, false, false},
      {"a neighbour's 0666 file, as a user", 01777, kNeighbour, kCaller, false, false},
      {"the folder owner's FIFO", 01777, kFolderOwner, 0, true, true},
      {"the folder owner's file", 01777, kFolderOwner, 0, false, true},
      {"the caller's own FIFO", 01777, kCaller, kCaller, true, true},
      {"the caller's own file", 01777, kCaller, kCaller, false, true},
      {"a neighbour's file in a folder that is not sticky", 0777, kNeighbour, 0, false, true},
      {"a neighbour's FIFO in a sticky folder only its group writes", 01775, kNeighbour, 0, true,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(sticky_.c_str(), c.folderMode), 0);
    const fs::path planted = sticky_ / "thumb.bmp";
    if (c.fifo) {
      ASSERT_EQ(mkfifo(planted.c_str(), 0666), 0);
    } else {
      WriteBytes(planted, kOld);
    }
    ASSERT_EQ(chown(planted.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(chmod(planted.c_str(), 0666), 0);
    // A reader waits on an accepted FIFO, whose 15054 bytes fit in its
    // buffer; a refused one gets none, so an open would wait for ever.
    const int reader = c.fifo && c.accepted ? open(planted.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    EXPECT_EQ(ResizeInChild(folder_ / "in.bmp", planted, c.caller),
              c.accepted ? kDone : kNotWritten);
    struct stat info {};
    ASSERT_EQ(lstat(planted.c_str(), &info), 0);
    if (c.fifo && c.accepted) {
      std::vector<uint8_t> received(half_.size() + 1);
      EXPECT_EQ(read(reader, received.data(), received.size()), static_cast<ssize_t>(half_.size()));
      received.resize(half_.size());
      EXPECT_EQ(received, half_);
      close(reader);
    } else if (c.fifo) {
      EXPECT_TRUE(S_ISFIFO(info.st_mode));
    } else {
      EXPECT_EQ(ReadBytes(planted), c.accepted ? half_ : kOld);
    }
    // Kept or untouched, never handed over to the caller.
    EXPECT_EQ(info.st_uid, c.fileOwner);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(NamesIn(sticky_), std::vector<std::string>{"thumb.bmp"});
    fs::remove(planted);
  }
}

}  // namespace
}  // namespace zelvo_test
