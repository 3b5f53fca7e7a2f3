// SPDX-License-Identifier: MIT
// The system's reason beside the status: what errno holds when a call
// returns, for every way a call can fail, each call in a process of its own
// (working in the fixture's folder, and as another user where root would
// be let through).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "child_process_posix.h"
#include "test_support.h"
#if defined(ZELVO_FILE_FAULTS_LIBRARY)
#include "fault_child_posix.h"
#endif

namespace zelvo_test {
namespace {

constexpr int32_t kNotOpened = ZELVO_STATUS_SOURCE_NOT_OPENED;
constexpr int32_t kTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
constexpr int32_t kRefused = ZELVO_STATUS_SOURCE_REFUSED;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;
constexpr uid_t kNeighbour = 8000;
// The child could not take on what the case asks (a limit not enforced).
constexpr int32_t kNotArranged = -2;

// What the call is made as, beside the fixture's folder as its current one.
enum class Caller {
  kSelf,
  kUnprivileged,       // a user who may not read or write what is locked (root is let through)
  kFileSizeLimit,      // files of at most 100 bytes, SIGXFSZ ignored
  kNoTemporaryFolder,  // standard input a pipe of a top-down source; TMPDIR a missing folder
};

struct ReasonCase {
  const char *name;
  const ZelvoPathChar *source;  // relative to the folder; null as such
  const ZelvoPathChar *destination;
  int32_t percent;
  Caller caller;
  int32_t status;
  int error;  // errno when the call returns; 0 when no system call failed
};

void PrintTo(const ReasonCase &c, std::ostream *out) {
  *out << c.name;
}

// Sources of 6 x 5 pixels. A top-down one read forward into a device
// (written in place) gives its rows from the image's end, so it is held in
// a temporary file first.
const std::vector<ReasonCase> &ReasonCases() {
  static const std::vector<ReasonCase> cases = {
      {"MissingSource", u"absent.bmp", u"out.bmp", 50, Caller::kSelf, kNotOpened, ENOENT},
      {"SourceInMissingFolder", u"nowhere/in.bmp", u"out.bmp", 50, Caller::kSelf, kNotOpened,
       ENOENT},
      {"SourceThroughAFile", u"in.bmp/in.bmp", u"out.bmp", 50, Caller::kSelf, kNotOpened, ENOTDIR},
      {"SourceIsAFolder", u"sub", u"out.bmp", 50, Caller::kSelf, kNotOpened, EISDIR},
      {"SourceNotReadable", u"locked.bmp", u"out.bmp", 50, Caller::kUnprivileged, kNotOpened,
       EACCES},
      {"EmptySource", u"", u"out.bmp", 50, Caller::kSelf, kNotOpened, ENOENT},
      {"NullSource", nullptr, u"out.bmp", 50, Caller::kSelf, kNotOpened, EINVAL},
      {"SourceWithLoneHighSurrogate", u"in\xD800.bmp", u"out.bmp", 50, Caller::kSelf, kNotOpened,
       EILSEQ},
      // Below U+DC80 a lone low surrogate stands for no byte.
      {"SourceWithLoneLowSurrogate", u"in\xDC41.bmp", u"out.bmp", 50, Caller::kSelf, kNotOpened,
       EILSEQ},
      {"SourceOf10Bytes", u"short.bmp", u"out.bmp", 50, Caller::kSelf, kTooShort, 0},
      {"Source32Bit", u"deep.bmp", u"out.bmp", 50, Caller::kSelf, kRefused, 0},
      {"NegativePercent", u"in.bmp", u"out.bmp", -50, Caller::kSelf, kRefused, 0},
      {"DestinationInMissingFolder", u"in.bmp", u"nowhere/out.bmp", 50, Caller::kSelf, kNotWritten,
       ENOENT},
      {"DestinationThroughAFile", u"in.bmp", u"in.bmp/out.bmp", 50, Caller::kSelf, kNotWritten,
       ENOTDIR},
      {"DestinationIsAFolder", u"in.bmp", u"sub", 50, Caller::kSelf, kNotWritten, EISDIR},
      {"DestinationFolderNotWritable", u"in.bmp", u"closed/out.bmp", 50, Caller::kUnprivileged,
       kNotWritten, EACCES},
      {"DestinationFileNotWritable", u"in.bmp", u"readonly.bmp", 50, Caller::kUnprivileged,
       kNotWritten, EACCES},
      {"DestinationOnAFullDisk", u"in.bmp", u"/dev/full", 50, Caller::kSelf, kNotWritten, ENOSPC},
      {"DestinationPastTheFileSizeLimit", u"in.bmp", u"out.bmp", 100, Caller::kFileSizeLimit,
       kNotWritten, EFBIG},
      {"HeldSourceWithNoTemporaryFolder", u"/dev/stdin", u"/dev/null", 100,
       Caller::kNoTemporaryFolder, kNotWritten, ENOENT},
      {"DestinationLinksInALoop", u"in.bmp", u"loop.bmp", 50, Caller::kSelf, kNotWritten, ELOOP},
      {"EmptyDestination", u"in.bmp", u"", 50, Caller::kSelf, kNotWritten, ENOENT},
      {"NullDestination", u"in.bmp", nullptr, 50, Caller::kSelf, kNotWritten, EINVAL},
      {"DestinationWithLoneHighSurrogate", u"in.bmp", u"out\xDBFF.bmp", 50, Caller::kSelf,
       kNotWritten, EILSEQ},
      {"DestinationWithLoneLowSurrogate", u"in.bmp", u"out\xDFFF.bmp", 50, Caller::kSelf,
       kNotWritten, EILSEQ},
  };
  return cases;
}

// Takes on what the case asks for, in the child; false when it cannot.
bool TakeOn(Caller caller) {
  switch (caller) {
    case Caller::kSelf:
      return true;
    case Caller::kUnprivileged: {
      if (geteuid() != 0) {
        return true;
      }
      const uid_t other = IdleUser();
      return other != 0 && BecomeUser(other, other);
    }
    case Caller::kFileSizeLimit: {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{100, 100};
      return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    case Caller::kNoTemporaryFolder: {
      SourceLayout layout;
      layout.topDown = true;
      const std::vector<uint8_t> source = EncodeBmp(PatternPixels(6, 5), layout);
      int ends[2];
      return pipe(ends) == 0 &&
             write(ends[1], source.data(), source.size()) == static_cast<ssize_t>(source.size()) &&
             close(ends[1]) == 0 && dup2(ends[0], STDIN_FILENO) >= 0 &&
             setenv("TMPDIR", "no-such-folder", 1) == 0;
    }
  }
  return false;
}

struct CallResult {
  int32_t status;
  int error;
};

// One call in a child working in folder; errno is read right after it.
CallResult CallInChild(const fs::path &folder, const ReasonCase &c) {
  int ends[2];
  if (pipe(ends) != 0) {
    return CallResult{-1, errno};
  }
  InChild([&] {
    CallResult result{kNotArranged, 0};
    if (chdir(folder.c_str()) == 0 && TakeOn(c.caller)) {
      result.status = BitmapResize(c.source, c.destination, c.percent);
      result.error = errno;
    }
    const bool sent = write(ends[1], &result, sizeof result) == sizeof result;
    return sent ? 0 : 1;
  });
  close(ends[1]);
  CallResult result{-1, 0};
  if (read(ends[0], &result, sizeof result) != sizeof result) {
    result.status = -1;
  }
  close(ends[0]);
  return result;
}

class SystemReasonTest : public ::testing::TestWithParam<ReasonCase> {
 protected:
  void SetUp() override {
    const fs::path folder = folder_.path();
    // Open to the unprivileged caller, except where a case says otherwise.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(6, 5)));
    auto deep = EncodeBmp(PatternPixels(6, 5));
    PutU16(deep, 28, 32);
    WriteBytes(folder / "deep.bmp", deep);
    WriteBytes(folder / "short.bmp", std::vector<uint8_t>(10, 'B'));
    WriteBytes(folder / "locked.bmp", EncodeBmp(PatternPixels(6, 5)));
    ASSERT_EQ(chmod((folder / "locked.bmp").c_str(), 0), 0);
    WriteBytes(folder / "readonly.bmp", {'o', 'l', 'd', '\n'});
    ASSERT_EQ(chmod((folder / "readonly.bmp").c_str(), 0444), 0);
    fs::create_directory(folder / "sub");
    fs::create_directory(folder / "closed");
    ASSERT_EQ(chmod((folder / "closed").c_str(), 0555), 0);
    fs::create_symlink("loop-again.bmp", folder / "loop.bmp");
    fs::create_symlink("loop.bmp", folder / "loop-again.bmp");
  }
  TempFolder folder_;
};

TEST_P(SystemReasonTest, StatusAndErrno) {
  const ReasonCase &c = GetParam();
  const CallResult result = CallInChild(folder_.path(), c);
  if (result.status == kNotArranged) {
    GTEST_SKIP() << "the limit is not enforced here (an emulator?)";
  }
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.error, c.error)
      << std::strerror(result.error) << ", not " << std::strerror(c.error);
  EXPECT_FALSE(fs::exists(folder_ / "out.bmp"));
}

INSTANTIATE_TEST_SUITE_P(Calls, SystemReasonTest, ::testing::ValuesIn(ReasonCases()),
                         [](const auto &test) { return std::string(test.param.name); });

// Another user's link in a sticky, world-writable folder is refused as the
// kernel's protected rule refuses it: EACCES.
TEST(SystemReason, AnotherUsersLinkInAStickyFolderIsAPermissionRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant a link owned by another user";
  }
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(6, 5)));
  const fs::path shared = folder / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::create_symlink(folder / "target.bmp", shared / "thumb.bmp");
  ASSERT_EQ(lchown((shared / "thumb.bmp").c_str(), kNeighbour, kNeighbour), 0);
  const ReasonCase c = {"", u"in.bmp", u"shared/thumb.bmp", 50, Caller::kSelf, kNotWritten, EACCES};
  const CallResult result = CallInChild(folder.path(), c);
  EXPECT_EQ(result.status, kNotWritten);
  EXPECT_EQ(result.error, EACCES) << std::strerror(result.error);
  EXPECT_FALSE(fs::exists(folder / "target.bmp"));
}

#if defined(ZELVO_FILE_FAULTS_LIBRARY)
// Reads that fail on a disk: the read's own EIO, with status 2 inside the
// file header and 3 past it (the info header or the pixels).
TEST(SystemReason, FailedReadsLeaveTheirErrno) {
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(200, 100)));
  const struct {
    const char *at;
    int32_t status;
  } cases[] = {{"0", kTooShort}, {"20", kRefused}, {"30000", kRefused}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.at);
    int error = 0;
    EXPECT_EQ(
        ResizeWithFaults(folder / "in.bmp", folder / "out.bmp",
                         {"ZELVO_FAULT_KIND=eio", std::string("ZELVO_FAULT_AT=") + c.at}, &error),
        c.status);
    EXPECT_EQ(error, EIO) << std::strerror(error);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"in.bmp"});
}
#endif

}  // namespace
}  // namespace zelvo_test
