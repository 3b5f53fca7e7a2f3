// SPDX-License-Identifier: MIT
// - as SOURCE and DESTINATION as a shell user uses them: standard streams
// shared with other commands, files at an offset or opened for appending,
// sockets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process_posix.h"
#include "cli_process_posix.h"

namespace zelvo_test {
namespace {

std::string Quote(const std::string &text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Runs script with /bin/sh after putting the tool's command for each
// "TOOL" and a quoted path for each other key; the shell's exit status.
int RunScript(std::string script, const std::vector<std::pair<std::string, fs::path>> &paths) {
  std::string tool;
  for (const auto &part : ToolCommandLine({})) {
    tool += Quote(part) + " ";
  }
  std::vector<std::pair<std::string, std::string>> words = {{"TOOL", tool}};
  for (const auto &path : paths) {
    words.emplace_back(path.first, Quote(path.second.string()));
  }
  for (const auto &word : words) {
    for (size_t at = script.find(word.first); at != std::string::npos;
         at = script.find(word.first, at + word.second.size())) {
      script.replace(at, word.first.size(), word.second);
    }
  }
  const int status = std::system(("/bin/sh -c " + Quote(script)).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bytes(const fs::path &path) {
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(StandardStreams, DashIsTheStreamAtItsOffsetNotTheFileBehindIt) {
  TempFolder folder;
  const fs::path source = folder / "source.bmp";
  WriteBytes(source, EncodeBmp(PatternPixels(30, 20)));
  ASSERT_EQ(Resize(source, folder / "half.bmp", 50), ZELVO_STATUS_DONE);
  const std::string half = Bytes(folder / "half.bmp");
  // The source behind five bytes another command reads first.
  std::vector<uint8_t> prefixed = {'1', '2', '3', '4', '5'};
  const auto sourceBytes = ReadBytes(source);
  prefixed.insert(prefixed.end(), sourceBytes.begin(), sourceBytes.end());
  WriteBytes(folder / "prefixed", prefixed);
  struct Case {
    const char *script;
    std::string expected;  // in OUT
  };
  const Case cases[] = {
      {"{ echo HEADER; TOOL SRC - 50; echo TRAILER; } > OUT", "HEADER\n" + half + "TRAILER\n"},
      {"echo LOG > OUT && TOOL SRC - 50 >> OUT", "LOG\n" + half},
      {"for i in 1 2 3; do TOOL SRC - 50 || exit 1; done > OUT", half + half + half},
      {"{ head -c 5 > /dev/null && TOOL - OUT 50; } < PREFIXED", half},
      {"TOOL - - 50 < SRC > OUT", half},
      // Into a pipe, a FIFO and a device, written straight by the library.
      {"TOOL SRC - 50 | cat > OUT", half},
      {"{ echo HEADER; TOOL SRC - 50; echo TRAILER; } | cat > OUT",
       "HEADER\n" + half + "TRAILER\n"},
      {"cat FIFO > OUT & TOOL SRC - 50 > FIFO; wait", half},
      {"TOOL SRC - 50 > /dev/null && echo done > OUT", "done\n"},
  };
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove(folder / "out");
    EXPECT_EQ(RunScript(c.script, {{"SRC", source},
                                   {"OUT", folder / "out"},
                                   {"PREFIXED", folder / "prefixed"},
                                   {"FIFO", folder / "fifo"}}),
              0);
    EXPECT_EQ(Bytes(folder / "out"), c.expected);
  }
}

// Standard output by another of its names is "-": at the descriptor's
// offset in a file, straight into a pipe, and never into the /dev/null that
// stands in for it when it was closed at the start.
TEST(StandardStreams, OtherNamesOfStandardOutputAreDash) {
  TempFolder folder;
  const fs::path source = folder / "source.bmp";
  WriteBytes(source, EncodeBmp(PatternPixels(30, 20, 3)));
  ASSERT_EQ(Resize(source, folder / "half.bmp", 50), ZELVO_STATUS_DONE);
  const std::string half = Bytes(folder / "half.bmp");
  fs::create_symlink("/dev/stdout", folder / "link");
  const std::vector<std::pair<std::string, fs::path>> paths = {
      {"SRC", source}, {"OUT", folder / "out"}, {"ERR", folder / "err"}, {"LINK", folder / "link"}};
  const std::string badDescriptor = std::string(": ") + std::strerror(EBADF) + "\n";
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"/dev/stdout", "/dev/stdout"},
      {"/dev/fd/1", "/dev/fd/1"},
      {"/proc/self/fd/1", "/proc/self/fd/1"},
      {"LINK", Arg(folder / "link")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunScript("{ echo HEADER; TOOL SRC " + c.name + " 50; echo TRAILER; } > OUT", paths),
              0);
    EXPECT_EQ(Bytes(folder / "out"), "HEADER\n" + half + "TRAILER\n");
    EXPECT_EQ(RunScript("TOOL SRC " + c.name + " 50 | cat > OUT", paths), 0);
    EXPECT_EQ(Bytes(folder / "out"), half);
    EXPECT_EQ(RunScript("TOOL SRC " + c.name + " 50 >&- 2> ERR", paths), 1);
    EXPECT_EQ(Text(folder / "err"), "zelvo-resize: " + c.shown + badDescriptor);
  }
  // The process's own number: the shell that runs the script becomes the
  // tool.
  EXPECT_EQ(RunScript("echo HEADER > OUT; exec TOOL SRC /proc/$$/fd/1 50 >> OUT", paths), 0);
  EXPECT_EQ(Bytes(folder / "out"), "HEADER\n" + half);
  EXPECT_EQ(RunScript("exec TOOL SRC /proc/$$/fd/1 50 >&- 2> ERR", paths), 1);
  const std::string err = Text(folder / "err");
  EXPECT_EQ(err.compare(0, 20, "zelvo-resize: /proc/"), 0) << err;
  EXPECT_EQ(err.substr(err.size() - badDescriptor.size() - 5), "/fd/1" + badDescriptor) << err;
  // Standard input closed at the start, by any name: nothing is written.
  for (const std::string name : {"-", "/dev/stdin", "/dev/fd/0"}) {
    SCOPED_TRACE(name);
    fs::remove(folder / "out");
    EXPECT_EQ(RunScript("TOOL " + name + " OUT 50 <&- 2> ERR", paths), 1);
    EXPECT_EQ(
        Text(folder / "err"),
        "zelvo-resize: " + (name == "-" ? std::string("standard input") : name) + badDescriptor);
    EXPECT_FALSE(fs::exists(folder / "out"));
  }
}

// A reader that goes away, while the tool writes or before it starts, is
// a failed write, said as for any stream: the image may be partly there.
// In a sticky, world-writable folder a link another user planted is not
// followed to standard output, as the library follows none to a file: the
// name is refused and nothing reaches the stream; the caller's own link
// there is standard output.
TEST(StandardStreams, APlantedLinkToStandardOutputIsRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "a link of another user's needs root to make";
  }
  constexpr uid_t kPlanter = 8300;
  TempFolder folder;
  const fs::path source = folder / "source.bmp";
  WriteBytes(source, EncodeBmp(PatternPixels(30, 20, 3)));
  ASSERT_EQ(Resize(source, folder / "half.bmp", 50), ZELVO_STATUS_DONE);
  const fs::path shared = folder / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  fs::create_symlink("/dev/stdout", shared / "planted");
  fs::create_symlink("/dev/fd", shared / "planted-folder");
  fs::create_symlink("/dev/stdout", shared / "own");
  ASSERT_EQ(lchown((shared / "planted").c_str(), kPlanter, kPlanter), 0);
  ASSERT_EQ(lchown((shared / "planted-folder").c_str(), kPlanter, kPlanter), 0);
  const std::vector<std::pair<std::string, fs::path>> paths = {
      {"SRC", source}, {"OUT", folder / "out"}, {"ERR", folder / "err"}, {"CODE", folder / "code"}};
  const struct {
    fs::path name;
    std::string code;
    std::string out;
  } cases[] = {
      {shared / "planted", "1\n", ""},
      {shared / "planted-folder" / "1", "1\n", ""},
      {shared / "own", "0\n", Bytes(folder / "half.bmp")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunScript("{ TOOL SRC " + Quote(c.name.string()) +
                            " 50 2> ERR; echo $? > CODE; } | cat > OUT",
                        paths),
              0);
    EXPECT_EQ(Text(folder / "code"), c.code);
    EXPECT_EQ(Bytes(folder / "out"), c.out);
    if (c.out.empty()) {
      EXPECT_NE(Text(folder / "err").find(std::strerror(EACCES)), std::string::npos)
          << Text(folder / "err");
    }
  }
}

TEST(StandardStreams, AReaderGoneIsABrokenPipe) {
  TempFolder folder;
  const fs::path source = folder / "source.bmp";
  WriteBytes(source, EncodeBmp(PatternPixels(600, 400, 9)));
  const std::string line =
      std::string("zelvo-resize: standard output: cannot write the resized image: ") +
      std::strerror(EPIPE) + "; part of it may have been written\n";
  // More than a pipe holds, so the write waits until the reader is gone.
  EXPECT_EQ(RunScript("{ TOOL SRC - 100 2> ERR; echo $? > CODE; } | head -c 1 > /dev/null",
                      {{"SRC", source}, {"ERR", folder / "err"}, {"CODE", folder / "code"}}),
            0);
  EXPECT_EQ(Text(folder / "code"), "1\n");
  EXPECT_EQ(Text(folder / "err"), line);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  Descriptor writeEnd{ends[1]};
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  Descriptor err;
  err.fd = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = Spawn({Arg(source), "-", "100"}, nothing.fd, writeEnd.fd, err.fd);
  EXPECT_EQ(ExitCode(pid), 1);
  EXPECT_EQ(Text(folder / "err"), line);
}

// Without /proc mounted (in a mount namespace of the test's own, where it
// may make one), "-" and the other names of standard input and output say
// why they cannot be handed to the library; a named file is still resized.
TEST(StandardStreams, WithoutProcDashSaysWhy) {
  if (ToolUnderEmulator() || BuiltWithAddressSanitizer()) {
    GTEST_SKIP() << "the emulator or the sanitizer reads /proc itself";
  }
  TempFolder folder;
  const fs::path source = folder / "source.bmp";
  WriteBytes(source, EncodeBmp(PatternPixels(30, 20, 5)));
  ASSERT_EQ(Resize(source, folder / "half.bmp", 50), ZELVO_STATUS_DONE);
  const std::vector<std::pair<std::string, fs::path>> paths = {
      {"SRC", source}, {"OUT", folder / "out"}, {"ERR", folder / "err"}, {"CODE", folder / "code"}};
  const std::string why =
      ": /proc is not mounted: standard input and output are handed to the library as "
      "/proc/self/fd/N\n";
  const struct {
    const char *script;  // its exit code into CODE
    int code;
    std::string err;
  } cases[] = {
      {"TOOL SRC - 50 > OUT 2> ERR; echo $? > CODE", 1, "standard output" + why},
      {"{ TOOL SRC - 50 2> ERR; echo $? > CODE; } | cat > OUT", 1, "standard output" + why},
      {"{ TOOL SRC /dev/stdout 50 2> ERR; echo $? > CODE; } | cat > OUT", 1, "/dev/stdout" + why},
      {"TOOL - OUT 50 < SRC 2> ERR; echo $? > CODE", 1, "standard input" + why},
      {"TOOL /dev/stdin OUT 50 < SRC 2> ERR; echo $? > CODE", 1, "/dev/stdin" + why},
      {"TOOL SRC OUT 50 2> ERR; echo $? > CODE", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove(folder / "code");
    const int child = InChild([&] {
      if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return 77;
      }
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
        return 77;
      }
      // A build tree's run path relative to $ORIGIN (the Debian build's)
      // is found by the loader through /proc.
      if (RunScript("TOOL --version > /dev/null 2>&1", {}) != 0) {
        return 78;
      }
      return RunScript(c.script, paths);
    });
    if (child == 77) {
      GTEST_SKIP() << "no mount namespace of its own here";
    }
    if (child == 78) {
      GTEST_SKIP() << "the tool cannot start without /proc here (its run path is $ORIGIN's)";
    }
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Text(folder / "code"), std::to_string(c.code) + "\n");
    EXPECT_EQ(Text(folder / "err"), c.err.empty() ? "" : "zelvo-resize: " + c.err);
    if (c.code == 0) {
      EXPECT_EQ(Bytes(folder / "out"), Bytes(folder / "half.bmp"));
    }
  }
}

// Standard output that this process may write but not open by name: a
// pipe another user made (the shell of whoever ran sudo -u, a container's
// runtime) is written as cat writes it, not refused as /dev/stdout is.
TEST(StandardStreams, APipeAnotherUserMadeIsWritten) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "being another user than the pipe's maker needs root";
  }
  const uid_t other = IdleUser();
  if (other == 0) {
    GTEST_SKIP() << "no uid here is free of processes and of accounts";
  }
  const std::string tool = ToolCommandLine({})[0];
  TempFolder folder;
  const fs::path source = folder / "source.bmp";
  WriteBytes(source, EncodeBmp(PatternPixels(40, 30, 7)));
  ASSERT_EQ(Resize(source, folder / "expected.bmp", 50), ZELVO_STATUS_DONE);
  ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(source.c_str(), 0644), 0);
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  Descriptor err;
  err.fd = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const std::string expected = Bytes(folder / "expected.bmp");
  for (const char *name : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(name);
    const int code = InChild([&] {
      // The pipe's inode is root's, mode 0600: only root may open it by name.
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0 || !BecomeUser(other, other)) {
        return 125;
      }
      if (access(tool.c_str(), X_OK) != 0) {
        return 126;  // a build folder only its owner may enter
      }
      Descriptor readEnd{ends[0]};
      Descriptor writeEnd{ends[1]};
      const pid_t pid = Spawn({Arg(source), name, "50"}, nothing.fd, writeEnd.fd, err.fd);
      writeEnd.Close();
      const std::string received = ReadAll(readEnd.fd);
      return ExitCode(pid) == 0 && received == expected ? 0 : 1;
    });
    if (code == 126) {
      GTEST_SKIP() << "uid " << other << " may not run the tool from its build folder";
    }
    EXPECT_EQ(code, 0) << Text(folder / "err");
  }
}

// As under inetd, systemd's socket activation or socat EXEC:, one socket
// is both standard input and output.
TEST(StandardStreams, OneSocketBothWays) {
  TempFolder folder;
  const fs::path source = folder / "source.bmp";
  WriteBytes(source, EncodeBmp(PatternPixels(40, 30, 7)));
  ASSERT_EQ(Resize(source, folder / "expected.bmp", 50), ZELVO_STATUS_DONE);
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  Descriptor ours{ends[0]};
  Descriptor theirs{ends[1]};
  Descriptor err;
  err.fd = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = Spawn({"-", "-", "50"}, theirs.fd, theirs.fd, err.fd);
  theirs.Close();
  const auto input = ReadBytes(source);
  std::thread feeder([&] {
    size_t sent = 0;
    while (sent < input.size()) {
      const ssize_t count = send(ours.fd, input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
      if (count <= 0) {
        break;
      }
      sent += static_cast<size_t>(count);
    }
    shutdown(ours.fd, SHUT_WR);
  });
  const std::string received = ReadAll(ours.fd);
  feeder.join();
  EXPECT_EQ(ExitCode(pid), 0) << Text(folder / "stderr.txt");
  EXPECT_EQ(received, Bytes(folder / "expected.bmp"));
}

}  // namespace
}  // namespace zelvo_test
