// SPDX-License-Identifier: MIT
// Destination behaviour that needs POSIX: permissions, links, special
// files, and writes cut short by a file-size limit in a child process.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/mman.h>

#include <fstream>
#include <functional>
#include <thread>

#include "child_process_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kRefused = ZELVO_STATUS_SOURCE_REFUSED;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

mode_t ModeOf(const fs::path &path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class DestinationFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 200 x 100 at 100%: a 60054-byte destination.
    source_ = EncodeBmp(PatternPixels(200, 100));
    WriteBytes(folder_ / "in.bmp", source_);
  }
  TempFolder folder_;
  std::vector<uint8_t> source_;
};

TEST_F(DestinationFaultsTest, WriteCutShortLeavesTheOldFile) {
  WriteBytes(folder_ / "old.bmp", kOld);
  const fs::path in = folder_ / "in.bmp";
  const fs::path old = folder_ / "old.bmp";
  const fs::path fresh = folder_ / "new.bmp";
  // The 60054-byte file cut before its first byte, inside the headers, right
  // after them, inside the pixels and one byte short.
  for (const rlim_t bytes : {rlim_t{0}, rlim_t{20}, rlim_t{54}, rlim_t{30000}, rlim_t{60053}}) {
    const int code = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{bytes, bytes};
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool ok = Resize(in, old, 100) == kNotWritten &&
                      Resize(in, fresh, 100) == kNotWritten && Resize(in, in, 100) == kNotWritten;
      return ok ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "file size limit " << bytes;
  }
  EXPECT_EQ(ReadBytes(old), kOld);
  EXPECT_EQ(ReadBytes(in), source_);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "old.bmp"}));
}

constexpr int kLimitNotEnforced = 100;

TEST_F(DestinationFaultsTest, FilesAndDevicesAreMadeInBandsAndAnOrderTheyCannotTakeIsHeldOnDisk) {
  // A 100-byte file claiming 30000 x 30000 pixels, and small honest sources.
  auto claim = EncodeBmp(PatternPixels(6, 5));
  PutU32(claim, 18, 30000);
  PutU32(claim, 22, 30000);
  claim.resize(100);
  WriteBytes(folder_ / "claim.bmp", claim);
  WriteBytes(folder_ / "small.bmp", EncodeBmp(PatternPixels(4, 3)));
  WriteBytes(folder_ / "square.bmp", EncodeBmp(PatternPixels(100, 100)));
  WriteBytes(folder_ / "old.bmp", kOld);
  auto headersOnly = EncodeBmp(PatternPixels(1000, 1000));
  headersOnly.resize(54);
  PutU32(headersOnly, 22, static_cast<uint32_t>(-1000));  // top-down
  SourceLayout topDown;
  topDown.topDown = true;
  const auto topDownSmall = EncodeBmp(PatternPixels(4, 3), topDown);
  const fs::path folder = folder_.path();
  // Far less than the 48 MB destination below.
  const uint64_t headroom = uint64_t{16} << 20;
  const uint64_t limit = AddressSpaceInUse() + headroom;

  struct Case {
    const char *source;
    const char *destination;
    int32_t percent;
    int32_t status;
  };
  const Case cases[] = {
      // 2.7 GB of pixels would be needed; the file is refused before any is sought.
      {"claim.bmp", "old.bmp", 100, kRefused},
      // 4000 x 4000: a file is written band by band, within the limit.
      {"square.bmp", "new.bmp", 4000, kDone},
      {"square.bmp", "old.bmp", 4000, kDone},
      // A device is written in place, band by band as the image is made.
      {"square.bmp", "/dev/null", 4000, kDone},
      // One row more and bfSize cannot hold it: refused before allocating.
      {"small.bmp", "old.bmp", 1092267, kRefused},
  };
  const int code = InChild([&] {
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_AS, &rl) != 0) {
      return kLimitNotEnforced;
    }
    // Emulators may accept the limit without applying it; then every
    // allocation below would succeed, so check that one past it fails.
    void *probe = mmap(nullptr, static_cast<size_t>(2 * headroom), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED) {
      munmap(probe, static_cast<size_t>(2 * headroom));
      return kLimitNotEnforced;
    }
    // The first call that gave another status, counted from 1.
    int call = 0;
    for (const Case &c : cases) {
      ++call;
      const fs::path destination =
          c.destination[0] == '/' ? fs::path(c.destination) : folder / c.destination;
      if (Resize(folder / c.source, destination, c.percent) != c.status) {
        return call;
      }
    }
    // A top-down source read forward gives the image's end first, which a
    // device cannot take, so the source is held on disk and read again: a
    // 4000 x 3000 image, 36 MB, is made within the limit all the same.
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], topDownSmall.data(), topDownSmall.size()) !=
                               static_cast<ssize_t>(topDownSmall.size())) {
      return 50;
    }
    close(ends[1]);
    ++call;
    if (Resize("/dev/fd/" + std::to_string(ends[0]), "/dev/null", 100000) != kDone) {
      return call;
    }
    close(ends[0]);
    // A source that ends after its headers, onto such an image: still
    // refused for the source, not the memory.
    if (pipe(ends) != 0 || write(ends[1], headersOnly.data(), headersOnly.size()) != 54) {
      return 50;
    }
    close(ends[1]);
    return Resize("/dev/fd/" + std::to_string(ends[0]), "/dev/null", 2000) == kRefused ? 0 : ++call;
  });
  if (code == kLimitNotEnforced) {
    GTEST_SKIP() << "RLIMIT_AS is not enforced in this environment (an emulator?), so memory "
                    "cannot be made short here";
  }
  EXPECT_EQ(code, 0) << "case " << code << " gave another status";
  const uint64_t written = 54 + uint64_t{4000} * 12000;
  EXPECT_EQ(fs::file_size(folder_ / "new.bmp"), written);
  EXPECT_EQ(fs::file_size(folder_ / "old.bmp"), written);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"claim.bmp", "in.bmp", "new.bmp", "old.bmp",
                                                       "small.bmp", "square.bmp"}));
}

TEST_F(DestinationFaultsTest, ReadOnlyDestinationIsNotReplaced) {
  WriteBytes(folder_ / "locked.bmp", kOld);
  fs::permissions(folder_ / "locked.bmp", fs::perms::owner_read | fs::perms::group_read);
  const fs::path in = folder_ / "in.bmp";
  const fs::path locked = folder_ / "locked.bmp";
  const fs::path folder = folder_.path();
  const int code = InChild([&] {
    if (geteuid() == 0) {
      // Root may write anything; test as the caller a library usually has.
      const passwd *nobody = getpwnam("nobody");
      if (nobody == nullptr || chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
          chown(locked.c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
          chmod(in.c_str(), 0644) != 0 || setgid(nobody->pw_gid) != 0 ||
          setuid(nobody->pw_uid) != 0) {
        return 2;
      }
    }
    return Resize(in, locked, 50) == kNotWritten ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(locked), kOld);
  EXPECT_EQ(ModeOf(locked), 0440u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "locked.bmp"}));
}

TEST_F(DestinationFaultsTest, ReplacedFileKeepsItsPermissionBits) {
  WriteBytes(folder_ / "out.bmp", kOld);
  chmod((folder_ / "out.bmp").c_str(), 0640);
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "out.bmp", 50), kDone);
  EXPECT_EQ(ModeOf(folder_ / "out.bmp"), 0640u);
  EXPECT_EQ(ReadBytes(folder_ / "out.bmp").size(), 54u + 300u * 50u);

  // A new file gets the usual mode less the umask.
  const mode_t mask = umask(022);
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "fresh.bmp", 50), kDone);
  umask(mask);
  EXPECT_EQ(ModeOf(folder_ / "fresh.bmp"), 0644u);
}

TEST_F(DestinationFaultsTest, ReplacingAnotherUsersFileKeepsItsGroup) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to set up a file owned by another user";
  }
  // The file belongs to user 8000 and group 5000, which the caller (user
  // 7000) is a member of; the folder is open to all.
  const fs::path in = folder_ / "in.bmp";
  const fs::path shared = folder_ / "shared.bmp";
  WriteBytes(shared, kOld);
  ASSERT_EQ(chown(shared.c_str(), 8000, 5000), 0);
  ASSERT_EQ(chmod(shared.c_str(), 0660), 0);
  ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(in.c_str(), 0644), 0);
  const int code = InChild([&] {
    const gid_t groups[] = {5000};
    if (setgroups(1, groups) != 0 || setgid(6000) != 0 || setuid(7000) != 0) {
      return 2;
    }
    return Resize(in, shared, 50) == kDone ? 0 : 1;
  });
  ASSERT_EQ(code, 0);
  struct stat info {};
  ASSERT_EQ(stat(shared.c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, 5000u);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(ReadBytes(shared).size(), 54u + 300u * 50u);
}

TEST_F(DestinationFaultsTest, LongestFileNamesStillGetATemporaryFile) {
  // NAME_MAX is 255 on the usual file systems; the temporary file's name
  // must fit beside a destination name of that length.
  for (const size_t length : {200u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".bmp";
    ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / name, 50), kDone) << length;
    EXPECT_EQ(ReadBytes(folder_ / name).size(), 54u + 300u * 50u);
    fs::remove(folder_ / name);
  }
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"in.bmp"});
}

TEST_F(DestinationFaultsTest, SymbolicLinksStayAndTheirTargetIsReplaced) {
  fs::create_directory(folder_ / "real");
  WriteBytes(folder_ / "real" / "target.bmp", kOld);
  fs::create_symlink("real/target.bmp", folder_ / "link.bmp");
  fs::create_symlink("link.bmp", folder_ / "link-to-link.bmp");
  fs::create_symlink("real/absent.bmp", folder_ / "dangling.bmp");

  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "link-to-link.bmp", 50), kDone);
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.bmp"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link-to-link.bmp"));
  EXPECT_EQ(ReadBytes(folder_ / "real" / "target.bmp").size(), 54u + 300u * 50u);

  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "dangling.bmp", 50), kDone);
  EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.bmp"));
  EXPECT_EQ(ReadBytes(folder_ / "real" / "absent.bmp").size(), 54u + 300u * 50u);
  EXPECT_EQ(fs::directory_iterator(folder_ / "real") == fs::directory_iterator(), false);
  std::vector<std::string> real;
  for (const auto &entry : fs::directory_iterator(folder_ / "real")) {
    real.push_back(entry.path().filename().string());
  }
  std::sort(real.begin(), real.end());
  EXPECT_EQ(real, (std::vector<std::string>{"absent.bmp", "target.bmp"}));
}

TEST_F(DestinationFaultsTest, SpecialFileIsWrittenInPlace) {
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO is only written while someone reads it: the reader is there
  // before the call, and a second writer keeps it from seeing the end of
  // the data before the call has written any.
  const int readEnd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(readEnd, 0);
  const int keeper = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(keeper, 0);
  ASSERT_EQ(fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) & ~O_NONBLOCK), 0);
  std::vector<uint8_t> received;
  std::thread reader([&] {
    uint8_t chunk[4096];
    ssize_t got = 0;
    while ((got = read(readEnd, chunk, sizeof chunk)) > 0) {
      received.insert(received.end(), chunk, chunk + got);
    }
  });
  const int32_t status = Resize(folder_ / "in.bmp", fifo, 50);
  close(keeper);
  reader.join();
  close(readEnd);
  EXPECT_EQ(status, kDone);
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "plain.bmp", 50), kDone);
  EXPECT_EQ(received, ReadBytes(folder_ / "plain.bmp"));
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace zelvo_test
