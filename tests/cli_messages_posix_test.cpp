// SPDX-License-Identifier: MIT
// The tool's failure lines where POSIX facilities make the failure: a full
// device, a file size limit, a file where a folder should be, a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "child_process_posix.h"
#include "cli_process_posix.h"

namespace zelvo_test {
namespace {

// The tool's run in a child process whose files may grow to limit bytes.
ToolRun RunWithFileSizeLimit(const Arguments &arguments, const TempFolder &folder, rlim_t limit) {
  // The child can hand back no more than an exit code, so its copy of the tool's error text
  // travels to the parent through this file.
  const fs::path saved = folder / "child-err.txt";
  const int code = InChild([&] {
    // The limit is set inside the child because a lowered hard limit cannot be raised again by an
    // ordinary user; the test process keeps its own. The tool, started from the child, inherits
    // it.
    struct rlimit size {};
    size.rlim_cur = limit;
    size.rlim_max = limit;
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) {
      // 99 differs from the exit code the caller expects, so a limit that could not be set fails
      // the test.
      return 99;
    }
    const ToolRun run = RunTool(arguments, folder);
    // This write is under the limit too, so the error text must fit in limit bytes.
    WriteBytes(saved, std::vector<uint8_t>(run.err.begin(), run.err.end()));
    return run.exitCode;
  });
  ToolRun run{code, "", Text(saved)};
  fs::remove(saved);
  return run;
}

TEST(MessagesOnPosix, TheSystemsReasonAndWhatAFailedWriteLeft) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  WriteBytes(folder / "old.bmp", {'o', 'l', 'd'});
  // A regular file used as a path component makes the system answer ENOTDIR for file/x.bmp.
  WriteBytes(folder / "file", {'f'});
  const std::string old = Arg(folder / "old.bmp");
  const std::string underFile = Arg(folder / "file" / "x.bmp");
  const struct {
    const char *what;
    Arguments arguments;
    std::string line;
  } cases[] = {
      {"a file where a folder should be",
       {underFile, old, "50"},
       underFile + ": cannot open the file for reading: " + std::strerror(ENOTDIR)},
      {"the destination under a file",
       {sample, underFile, "50"},
       underFile + ": cannot write the resized image: " + std::strerror(ENOTDIR) +
           "; nothing was written"},
      {"a full device",
       {sample, "/dev/full", "50"},
       "/dev/full: cannot write the resized image: " + std::string(std::strerror(ENOSPC)) +
           "; it is not a regular file and may have taken part of the image"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool(c.arguments, folder);
    EXPECT_EQ(run.exitCode, 1);
    // The whole of standard error is compared, so an extra line fails as well as a wrong one.
    EXPECT_EQ(run.err, "zelvo-resize: " + c.line + "\n");
  }
  // Past the file size limit: the old file stays.
  const ToolRun limited = RunWithFileSizeLimit({sample, old, "50"}, folder, 1000);
  // By default a write past the limit raises SIGXFSZ, which ends the process. Exit code 1 and the
  // EFBIG text can appear only if that signal does not kill the tool.
  EXPECT_EQ(limited.exitCode, 1);
  EXPECT_EQ(limited.err, "zelvo-resize: " + old + ": cannot write the resized image: " +
                             std::strerror(EFBIG) + "; the old file is as it was\n");
  EXPECT_EQ(Text(folder / "old.bmp"), "old");
}

// Standard output on a regular file that reaches the file-size limit,
// with SIGXFSZ at its default: the write fails, the tool lives to say so.
TEST(MessagesOnPosix, StandardOutputOnAFilePastTheSizeLimitFailsTheWrite) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  const fs::path saved = folder / "err.txt";
  const int code = InChild([&] {
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit size {};
    size.rlim_cur = 1000;
    size.rlim_max = 1000;
    const int out = open((folder / "out.bmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(saved.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int nothing = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || nothing < 0 || setrlimit(RLIMIT_FSIZE, &size) != 0) {
      return 99;
    }
    const int exitCode = ExitCode(Spawn({sample, "-", "200"}, nothing, out, err));
    return exitCode < 0 ? 98 : exitCode;  // 98: ended by a signal
  });
  EXPECT_EQ(code, 1);
  const std::string expected = "zelvo-resize: standard output: cannot write the resized image: " +
                               std::string(std::strerror(EFBIG));
  EXPECT_EQ(Text(saved).substr(0, expected.size()), expected);
}

// Runs the single-file form with standard output on a new
// pseudo-terminal: the exit code, what the terminal got, and standard
// error in *err.
int ToTerminal(const Arguments &arguments, const TempFolder &folder, std::string *shown,
               std::string *err) {
  Descriptor master;
  Descriptor slave;
  EXPECT_TRUE(OpenPseudoTerminal(&master, &slave));
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  Descriptor errFile;
  errFile.fd = open((folder / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = Spawn(arguments, nothing.fd, slave.fd, errFile.fd);
  // The parent's copy of the slave has to go before the read: while it is open, the master never
  // reports that the other side has closed, and ReadAll would not end.
  slave.Close();
  *shown = ReadAll(master.fd);
  // Waiting comes after reading. A tool blocked on a full terminal buffer would never exit if the
  // parent waited first.
  const int code = ExitCode(pid);
  *err = Text(folder / "err.txt");
  fs::remove(folder / "err.txt");
  return code;
}

// Standard output by any of its names, a link of the user's to one of
// them included, is "-": a terminal gets an image only when forced.
TEST(MessagesOnPosix, NoImageToATerminalUnlessForced) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  fs::create_symlink("/dev/stdout", folder / "out-link");
  const struct {
    std::string name;
    std::string shown;  // in the line
  } cases[] = {
      {"-", "standard output"},
      {"/dev/stdout", "/dev/stdout"},
      {"/dev/fd/1", "/dev/fd/1"},
      {"/proc/self/fd/1", "/proc/self/fd/1"},
      {Arg(folder / "out-link"), Arg(folder / "out-link")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    std::string err;
    EXPECT_EQ(ToTerminal({sample, c.name, "50"}, folder, &shown, &err), 2);
    EXPECT_EQ(err, "zelvo-resize: " + c.shown +
                       ": not writing a BMP image to a terminal; redirect it, or use --force\n");
    EXPECT_EQ(shown, "");
    EXPECT_EQ(ToTerminal({"--force", sample, c.name, "50"}, folder, &shown, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(shown.compare(0, 2, "BM"), 0);
  }
}

TEST(MessagesOnPosix, AnImageWithNoPixelsOnStandardOutput) {
  TempFolder folder;
  const ToolRun run = RunTool({ZELVO_SAMPLE_PATH, "-", "1"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  // 54 bytes are the 14-byte file header and the 40-byte info header, with no pixel data after
  // them.
  EXPECT_EQ(run.out.size(), 54u);
  EXPECT_EQ(run.err,
            "zelvo-resize: standard output: warning: the resized image is 0 x 0 pixels, which "
            "most programs cannot show\n");
}

}  // namespace
}  // namespace zelvo_test
