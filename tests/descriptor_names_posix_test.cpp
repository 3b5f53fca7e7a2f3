// SPDX-License-Identifier: MIT
// Names of the caller's own descriptors (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N and links to them) as a source or a destination, when
// the descriptor named is closed: the descriptors a call opens take the
// lowest free numbers, so such a name must never reach one of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "child_process_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

enum class Form {
  kProcSelf,
  kProcPid,
  kThreadSelf,
  kDevFd,
  kStandard,
  kLink,
  kFolderLink,
  kOtherThreadLink
};

struct NameCase {
  int fd;
  Form form;
};

std::string FormName(Form form) {
  const char *const names[] = {"ProcSelf", "ProcPid",  "ThreadSelf", "DevFd",
                               "Standard", "LinkToIt", "FolderLink", "OtherThreadLink"};
  return names[static_cast<int>(form)];
}

void PrintTo(const NameCase &c, std::ostream *out) {
  *out << "descriptor " << c.fd << " as " << FormName(c.form);
}

// A thread that idles until the process ends; its id. Another thread's
// descriptor folder lists the same descriptors as the caller's own.
pid_t StartIdleThread() {
  static std::atomic<pid_t> started{0};
  std::thread([] {
    started = static_cast<pid_t>(syscall(SYS_gettid));
    for (;;) {
      pause();
    }
  }).detach();
  while (started == 0) {
    std::this_thread::yield();
  }
  return started;
}

// The name of descriptor fd in the form asked for, made in the calling
// process (a link goes into folder).
fs::path NameOf(int fd, Form form, const fs::path &folder) {
  const std::string number = std::to_string(fd);
  switch (form) {
    case Form::kProcSelf:
      return "/proc/self/fd/" + number;
    case Form::kProcPid:
      return "/proc/" + std::to_string(getpid()) + "/fd/" + number;
    case Form::kThreadSelf:
      return "/proc/thread-self/fd/" + number;
    case Form::kDevFd:
      return "/dev/fd/" + number;
    case Form::kStandard: {
      const char *const standard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
      return standard[fd];
    }
    case Form::kLink:
      fs::create_symlink("/proc/self/fd/" + number, folder / "link");
      return folder / "link";
    case Form::kFolderLink:
      fs::create_symlink("/dev/fd", folder / "descriptors");
      return folder / "descriptors" / number;
    case Form::kOtherThreadLink:
      fs::create_symlink("/proc/self/task/" + std::to_string(StartIdleThread()) + "/fd",
                         folder / "descriptors");
      return folder / "descriptors" / number;
  }
  return {};
}

// Each form for 0 to 2 and for 3, which is free in the child; a link
// among the folders on the way only for a destination, whose path the
// library walks (a source's is the kernel's to follow: ENOENT).
std::vector<NameCase> CasesFor(bool source) {
  std::vector<NameCase> cases;
  for (int fd = 0; fd <= 3; ++fd) {
    for (const Form form :
         {Form::kProcSelf, Form::kProcPid, Form::kThreadSelf, Form::kDevFd, Form::kStandard,
          Form::kLink, Form::kFolderLink, Form::kOtherThreadLink}) {
      const bool walked = form == Form::kFolderLink || form == Form::kOtherThreadLink;
      if ((form != Form::kStandard || fd < 3) && (!walked || !source)) {
        cases.push_back(NameCase{fd, form});
      }
    }
  }
  return cases;
}

class ClosedDescriptorTest : public ::testing::TestWithParam<NameCase> {};
class ClosedDescriptorSourceTest : public ::testing::TestWithParam<NameCase> {};

// In a child with the descriptor closed (and, for 3, every lower one
// open): 0 when the call gave expected and EBADF, else a code saying what.
int ResizeInChild(const NameCase &c, const fs::path &source, const fs::path &destination,
                  bool nameIsSource, int32_t expected, const fs::path &folder) {
  return InChild([&] {
    const fs::path name = NameOf(c.fd, c.form, folder);
    close(c.fd);
    const PathString from = ToPathString(nameIsSource ? name : source);
    const PathString to = ToPathString(nameIsSource ? destination : name);
    const int32_t status = BitmapResize(from.c_str(), to.c_str(), 50);
    const int error = errno;
    return status != expected ? 10 + status % 100 : error == EBADF ? 0 : 200;
  });
}

TEST_P(ClosedDescriptorTest, AsTheDestinationIsRefusedAndTheSourceKept) {
  const NameCase &c = GetParam();
  TempFolder folder;
  const auto source = EncodeBmp(PatternPixels(64, 48));
  WriteBytes(folder / "a.bmp", source);
  const int code = ResizeInChild(c, folder / "a.bmp", fs::path(), false,
                                 ZELVO_STATUS_DESTINATION_NOT_WRITTEN, folder.path());
  EXPECT_EQ(code, 0) << "10 + another status, or 200 for another errno";
  EXPECT_EQ(ReadBytes(folder / "a.bmp"), source);
  fs::remove(folder / "link");
  fs::remove(folder / "descriptors");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.bmp"});
}

TEST_P(ClosedDescriptorSourceTest, AsTheSourceIsNotOpened) {
  const NameCase &c = GetParam();
  TempFolder folder;
  const std::vector<uint8_t> old = {'o', 'l', 'd', '\n'};
  WriteBytes(folder / "out.bmp", old);
  const int code = ResizeInChild(c, fs::path(), folder / "out.bmp", true,
                                 ZELVO_STATUS_SOURCE_NOT_OPENED, folder.path());
  EXPECT_EQ(code, 0) << "10 + another status, or 200 for another errno";
  EXPECT_EQ(ReadBytes(folder / "out.bmp"), old);
  fs::remove(folder / "link");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.bmp"});
}

std::string CaseName(const ::testing::TestParamInfo<NameCase> &test) {
  return "Fd" + std::to_string(test.param.fd) + FormName(test.param.form);
}

INSTANTIATE_TEST_SUITE_P(Names, ClosedDescriptorTest, ::testing::ValuesIn(CasesFor(false)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Names, ClosedDescriptorSourceTest, ::testing::ValuesIn(CasesFor(true)),
                         CaseName);

TEST(OpenDescriptor, AsTheDestinationIsWrittenThrough) {
  // The same names for a descriptor that was open before the call: the
  // file it names is replaced, as by its path.
  TempFolder folder;
  const Pixels pixels = PatternPixels(64, 48);
  WriteBytes(folder / "a.bmp", EncodeBmp(pixels));
  WriteBytes(folder / "out.bmp", {'o', 'l', 'd'});
  const int code = InChild([&] {
    const int fd = open((folder / "out.bmp").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return 100;
    }
    return Resize(folder / "a.bmp", "/dev/fd/" + std::to_string(fd), 50) == ZELVO_STATUS_DONE ? 0
                                                                                              : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(DecodeDestination(ReadBytes(folder / "out.bmp")).bgr,
            ReferenceResize(pixels, 32, 24).bgr);
}

}  // namespace
}  // namespace zelvo_test
