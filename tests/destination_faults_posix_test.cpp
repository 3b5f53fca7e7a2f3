// Destination behaviour that needs POSIX: permissions, links, special
// files, and writes cut short by a file-size limit in a child process.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

// Runs body in a child process and returns its exit code, so limits and
// identities it takes on do not leak into the test runner.
int InChild(const std::function<int()> &body) {
  const pid_t pid = fork();
  if (pid == 0) {
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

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
  const int code = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{30000, 30000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool ok = Resize(in, old, 100) == kNotWritten && Resize(in, fresh, 100) == kNotWritten &&
                    Resize(in, in, 100) == kNotWritten;
    return ok ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadBytes(old), kOld);
  EXPECT_EQ(ReadBytes(in), source_);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "old.bmp"}));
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
  std::vector<uint8_t> received;
  std::thread reader([&] { received = ReadBytes(fifo); });
  const int32_t status = Resize(folder_ / "in.bmp", fifo, 50);
  reader.join();
  EXPECT_EQ(status, kDone);
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "plain.bmp", 50), kDone);
  EXPECT_EQ(received, ReadBytes(folder_ / "plain.bmp"));
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace zelvo_test
