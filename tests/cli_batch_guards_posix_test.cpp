// SPDX-License-Identifier: MIT
// The batch form among what a shared tree and a shell throw at it: FIFOs
// among the names, signals, a closed standard error, limits on threads and
// descriptors, names made to drive a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process_posix.h"
#include "cli_process_posix.h"

namespace zelvo_test {
namespace {

// Sources of the given names in folder/in (each an image side pixels wide,
// or "x" when refused is set), and an empty folder/out; their paths.
std::vector<fs::path> MakeSources(const TempFolder &folder, const std::vector<std::string> &names,
                                  bool refused = false, int32_t side = 12) {
  fs::create_directories(folder / "in");
  fs::create_directories(folder / "out");
  std::vector<fs::path> sources;
  uint32_t seed = 1;
  for (const std::string &name : names) {
    sources.push_back(folder / "in" / fs::u8path(name));
    WriteBytes(sources.back(), refused ? std::vector<uint8_t>{'x'}
                                       : EncodeBmp(PatternPixels(side, side - 3, seed++)));
  }
  return sources;
}

std::vector<uint8_t> Half(const TempFolder &folder, const fs::path &source) {
  const fs::path scratch = folder / "expected.bmp";
  EXPECT_EQ(Resize(source, scratch, 50), ZELVO_STATUS_DONE);
  auto bytes = ReadBytes(scratch);
  fs::remove(scratch);
  return bytes;
}

Arguments BatchArguments(const TempFolder &folder, const Arguments &options,
                         const std::vector<fs::path> &sources) {
  Arguments arguments = {"-q", "-p", "50", "-o", Arg(folder / "out")};
  arguments.insert(arguments.end(), options.begin(), options.end());
  for (const fs::path &source : sources) {
    arguments.push_back(Arg(source));
  }
  return arguments;
}

size_t FilesIn(const fs::path &folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Runs the tool in a child that first calls prepare (limits, another
// user), standard error into folder/stderr.txt; the exit code and what it
// said. A failed prepare is exit 125.
ToolRun RunPrepared(const Arguments &arguments, const TempFolder &folder,
                    const std::function<bool()> &prepare) {
  const std::vector<std::string> command = ToolCommandLine(arguments);
  std::vector<char *> argv;
  for (const auto &part : command) {
    argv.push_back(const_cast<char *>(part.c_str()));
  }
  argv.push_back(nullptr);
  const fs::path errors = folder / "stderr.txt";
  const int code = InChild([&] {
    if (!StandardStreamsToNullAndFile(errors.c_str())) {
      return 125;
    }
    // LeakSanitizer's check at exit needs a thread of its own.
    const char *asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(),
           1);
    if (!prepare()) {
      return 125;
    }
    // An exec over a limit on processes that other processes of the user
    // fill for a moment fails with EAGAIN; try again.
    for (int attempt = 0; attempt < 500; ++attempt) {
      execv(argv[0], argv.data());
      if (errno != EAGAIN) {
        break;
      }
      usleep(10000);
    }
    // 126: the tool may not be run by the identity taken (a private build folder).
    return errno == EACCES ? 126 : 127;
  });
  ToolRun run{code, "", Text(errors)};
  fs::remove(errors);
  return run;
}

TEST(BatchGuards, SomethingOtherThanAFileFailsAloneAndNothingWaitsOnIt) {
  struct Case {
    const char *what;
    bool fifoSource;  // else a FIFO at the output
  };
  const Case cases[] = {{"a FIFO among the sources", true}, {"a FIFO at an output", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const auto sources = MakeSources(folder, {"good.bmp", "other.bmp"});
    const fs::path fifo = c.fifoSource ? folder / "in" / "trap.bmp" : folder / "out" / "other.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const auto named = c.fifoSource ? std::vector<fs::path>{sources[0], fifo} : sources;
    const ToolRun run = RunTool(BatchArguments(folder, {"--overwrite"}, named), folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("zelvo-resize: " + Arg(fifo) + ": not a regular file\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("1 done, 0 skipped, 1 failed"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(folder / "out" / "good.bmp"), Half(folder, sources[0]));
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
}

// The source is held by a lease: the tool's open of it waits until the
// holder gives the lease up, which here it does not (the kernel breaks it
// only after /proc/sys/fs/lease-break-time). The first signal lets that
// file finish; the second must not wait for it.
TEST(BatchGuards, ASecondInterruptEndsARunStuckOnASourceAtOnce) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempFolder folder;
    const auto sources = MakeSources(folder, {"slow.bmp"});
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGIO, &ignore, &previous);  // the lease's holder is told of the open
    Descriptor lease;
    lease.fd = open(sources[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fcntl(lease.fd, F_SETLEASE, F_WRLCK) != 0) {
      sigaction(SIGIO, &previous, nullptr);
      GTEST_SKIP() << "no leases here: " << std::strerror(errno);
    }
    Descriptor err;
    err.fd = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Descriptor nothing;
    nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = Spawn(BatchArguments(folder, {}, sources), nothing.fd, nothing.fd, err.fd);
    ASSERT_GT(pid, 0);
    // Breaking starts once the tool's open waits on the lease.
    while (fcntl(lease.fd, F_GETLEASE) == F_WRLCK && waitpid(pid, nullptr, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Two signals of one kind sent together count as one: send until it ends.
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, signal);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lease.Close();
    sigaction(SIGIO, &previous, nullptr);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(FilesIn(folder / "out"), 0u);
    EXPECT_NE(Text(folder / "stderr.txt").find("interrupted again; stopped at once"),
              std::string::npos);
  }
}

// Standard error into a reader that went away ("2>&1 | head -1"): the
// lines are lost, the run is not.
TEST(BatchGuards, AStandardErrorNobodyReadsDoesNotEndTheRun) {
  TempFolder folder;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    names.push_back("refused" + std::to_string(i) + ".bmp");
  }
  auto sources = MakeSources(folder, names, true);
  const auto good = MakeSources(folder, {"zz-good.bmp"});
  sources.push_back(good[0]);  // one worker: resized after every failure
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  Descriptor writeEnd{ends[1]};
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid =
      Spawn(BatchArguments(folder, {"-j", "1"}, sources), nothing.fd, nothing.fd, writeEnd.fd);
  writeEnd.Close();
  EXPECT_EQ(ExitCode(pid), 1);
  EXPECT_EQ(ReadBytes(folder / "out" / "zz-good.bmp"), Half(folder, good[0]));
}

TEST(BatchGuards, WorkersThatCannotStartAreDoneWithout) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to become another user under a limit on processes";
  }
  if (ToolUnderEmulator()) {
    GTEST_SKIP() << "the emulator needs threads of its own";
  }
  const uid_t other = IdleUser();
  if (other == 0) {
    GTEST_SKIP() << "no uid here is free of processes and of accounts";
  }
  TempFolder folder;
  const auto sources = MakeSources(folder, {"a.bmp", "b.bmp", "c.bmp"});
  chmod(folder.path().c_str(), 0755);
  chmod((folder / "out").c_str(), 0777);
  // The user's one process is the tool: no thread can be added to it.
  const ToolRun run = RunPrepared(BatchArguments(folder, {"-j", "4"}, sources), folder, [other] {
    const rlimit one{1, 1};
    return setrlimit(RLIMIT_NPROC, &one) == 0 && BecomeUser(other, other);
  });
  if (run.exitCode == 126) {
    GTEST_SKIP() << "uid " << other << " may not run the tool from its build folder";
  }
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const fs::path &source : sources) {
    EXPECT_EQ(ReadBytes(folder / "out" / source.filename()), Half(folder, source));
  }
}

TEST(BatchGuards, JobsFitTheDescriptorLimit) {
  if (ToolUnderEmulator()) {
    GTEST_SKIP() << "the emulator holds descriptors of its own";
  }
  TempFolder folder;
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    names.push_back("s" + std::to_string(i) + ".bmp");
  }
  // Large enough that the files overlap: 100 at once would need several
  // hundred descriptors.
  const auto sources = MakeSources(folder, names, false, 200);
  const ToolRun run = RunPrepared(BatchArguments(folder, {"-j", "1024"}, sources), folder, [] {
    const rlimit limit{40, 40};
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
  });
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(FilesIn(folder / "out"), sources.size());
}

TEST(BatchGuards, RunningOutOfDescriptorsSaysSo) {
  if (ToolUnderEmulator()) {
    GTEST_SKIP() << "the emulator holds descriptors of its own";
  }
  TempFolder folder;
  const auto sources = MakeSources(folder, {"a.bmp"});
  // Two descriptors left: enough to start the tool, not to resize a file.
  const int kLimit = 16;
  const ToolRun run = RunPrepared(BatchArguments(folder, {}, sources), folder, [] {
    const rlimit limit{kLimit, kLimit};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
      return false;
    }
    for (int fd = open("/dev/null", O_RDONLY); fd >= 0 && fd < kLimit - 3;
         fd = open("/dev/null", O_RDONLY)) {
    }
    return true;
  });
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(": out of file descriptors (Too many open files)"), std::string::npos)
      << run.err;
  EXPECT_EQ(FilesIn(folder / "out"), 0u);
}

// A name from a list or a shared tree may hold a terminal's escapes or a
// newline that would forge a line: each is shown quoted, as ls shows it.
TEST(BatchGuards, NamesAreQuotedWhenTheyHoldControlCharacters) {
  struct Case {
    const char *name;
    const char *shown;  // after the folder, inside the quoted path
  };
  const Case cases[] = {
      {"a\nb.bmp", "/a'$'\\n''b.bmp'"},
      {"\x1b[31mred.bmp", "/'$'\\033''[31mred.bmp'"},
      {"tab\t.bmp", "/tab'$'\\t''.bmp'"},
      {"\xc2\x9b"
       "2J.bmp",
       "/'$'\\302\\233''2J.bmp'"},
  };
  TempFolder folder;
  std::vector<std::string> names;
  for (const Case &c : cases) {
    names.push_back(c.name);
  }
  names.push_back("it's plain.bmp");
  const auto sources = MakeSources(folder, names, true);
  const ToolRun run = RunTool(BatchArguments(folder, {"-j", "1"}, sources), folder);
  EXPECT_EQ(run.exitCode, 1);
  const std::string in = Arg(folder / "in");
  // Every file is the same one-byte refusal; its reason, worded by the
  // library's judgement, is taken from the plainly named one.
  const std::string plain = "zelvo-resize: " + in + "/it's plain.bmp: ";
  const size_t at = run.err.find(plain);
  ASSERT_NE(at, std::string::npos) << run.err;
  const size_t reasonAt = at + plain.size();
  const std::string reason = run.err.substr(reasonAt, run.err.find('\n', reasonAt) - reasonAt);
  EXPECT_NE(reason.find("a BMP file starts with a 14-byte file header"), std::string::npos);
  std::string expected;
  for (const Case &c : cases) {
    expected += "zelvo-resize: '" + in + c.shown + ": " + reason + "\n";
  }
  expected += plain + reason + "\n";
  expected += "zelvo-resize: 0 done, 0 skipped, 5 failed\n";
  EXPECT_EQ(run.err, expected);
}

TEST(BatchGuards, AListThatIsAFolderIsABadArgument) {
  TempFolder folder;
  MakeSources(folder, {});
  const ToolRun run =
      RunTool({"-p", "50", "-o", Arg(folder / "out"), "-f", Arg(folder / "in")}, folder);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "zelvo-resize: " + Arg(folder / "in") + ": a folder, not a list of names\n");
}

}  // namespace
}  // namespace zelvo_test
