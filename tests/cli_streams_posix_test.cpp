// SPDX-License-Identifier: MIT
// - as SOURCE and DESTINATION as a shell user uses them: standard streams
// shared with other commands, files at an offset or opened for appending,
// sockets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove(folder / "out");
    EXPECT_EQ(
        RunScript(c.script,
                  {{"SRC", source}, {"OUT", folder / "out"}, {"PREFIXED", folder / "prefixed"}}),
        0);
    EXPECT_EQ(Bytes(folder / "out"), c.expected);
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
