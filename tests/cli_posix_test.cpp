// SPDX-License-Identifier: MIT
// The tool where POSIX facilities are needed to watch it: pipes, a
// pseudo-terminal, signals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_process_posix.h"

namespace zelvo_test {
namespace {

// A batch of count sources in folder/in and an empty folder/out.
std::vector<fs::path> MakeBatch(const TempFolder &folder, int count, int32_t side) {
  fs::create_directory(folder / "in");
  fs::create_directory(folder / "out");
  std::vector<fs::path> sources;
  for (int i = 0; i < count; ++i) {
    sources.push_back(folder / "in" / ("s" + std::to_string(i) + ".bmp"));
    WriteBytes(sources.back(), EncodeBmp(PatternPixels(side, side, static_cast<uint32_t>(i))));
  }
  return sources;
}

// Runs a successful three-file batch with standard error on a new
// pseudo-terminal (of that many columns, unless 0) and returns what the
// terminal showed.
std::string BatchOnTerminal(const TempFolder &folder, const Arguments &extra,
                            unsigned short columns = 0) {
  const auto sources = MakeBatch(folder, 3, 12);
  Arguments arguments = {"-p", "50", "-o", Arg(folder / "out"), "--overwrite"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  for (const auto &source : sources) {
    arguments.push_back(Arg(source));
  }
  Descriptor master;
  Descriptor slave;
  EXPECT_TRUE(OpenPseudoTerminal(&master, &slave));
  if (columns != 0) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    EXPECT_EQ(ioctl(slave.fd, TIOCSWINSZ, &size), 0);
  }
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = Spawn(arguments, nothing.fd, nothing.fd, slave.fd);
  slave.Close();
  const std::string shown = ReadAll(master.fd);
  EXPECT_EQ(ExitCode(pid), 0) << shown;
  return shown;
}

TEST(BatchOnPosix, ProgressAndSummaryOnATerminal) {
  TempFolder folder;
  const std::string shown = BatchOnTerminal(folder, {});
  // The line is drawn at once and redrawn with a carriage return; the
  // summary follows (the terminal turns "\n" into "\r\n").
  EXPECT_NE(shown.find(" of 3 files"), std::string::npos) << shown;
  EXPECT_NE(shown.find('\r'), std::string::npos);
  const std::string summary = "zelvo-resize: 3 done, 0 skipped, 0 failed\r\n";
  ASSERT_GE(shown.size(), summary.size());
  EXPECT_EQ(shown.substr(shown.size() - summary.size()), summary) << shown;
}

// A line as wide as the terminal would wrap and leave a fragment at each
// redraw; the summary after it is a whole line and may wrap.
TEST(BatchOnPosix, ProgressLineFitsANarrowTerminal) {
  TempFolder folder;
  std::string shown = BatchOnTerminal(folder, {}, 20);
  const size_t summary = shown.rfind("zelvo-resize: 3 done");
  ASSERT_NE(summary, std::string::npos) << shown;
  shown.erase(summary);
  ASSERT_NE(shown.find("zelvo-resize: "), std::string::npos) << shown;
  size_t start = 0;
  for (size_t at = 0; at <= shown.size(); ++at) {
    if (at == shown.size() || shown[at] == '\r' || shown[at] == '\n') {
      std::string piece = shown.substr(start, at - start);
      piece.erase(std::remove(piece.begin(), piece.end(), '\b'), piece.end());
      EXPECT_LT(piece.size(), 20u) << testing::PrintToString(piece);
      start = at + 1;
    }
  }
}

TEST(BatchOnPosix, QuietKeepsOnlyTheSummaryOnATerminal) {
  TempFolder folder;
  EXPECT_EQ(BatchOnTerminal(folder, {"-q"}), "zelvo-resize: 3 done, 0 skipped, 0 failed\r\n");
}

TEST(BatchOnPosix, NoProgressIntoAPipe) {
  TempFolder folder;
  const auto sources = MakeBatch(folder, 3, 12);
  Arguments arguments = {"-p", "50", "-o", Arg(folder / "out")};
  for (const auto &source : sources) {
    arguments.push_back(Arg(source));
  }
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  Descriptor readEnd{pipeEnds[0]};
  Descriptor writeEnd{pipeEnds[1]};
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = Spawn(arguments, nothing.fd, nothing.fd, writeEnd.fd);
  writeEnd.Close();
  EXPECT_EQ(ReadAll(readEnd.fd), "");
  EXPECT_EQ(ExitCode(pid), 0);
  EXPECT_EQ(fs::file_size(folder / "out" / "s2.bmp"), 54u + 6 * 20u);
}

// A list that is still being written when Ctrl-C comes: the reader of
// names is waiting on it, the workers may be busy; either way the run
// stops, finishes what it started and says so.
TEST(BatchOnPosix, InterruptStopsCleanlyWithStatus130) {
  TempFolder folder;
  const int kSources = 60;
  const auto sources = MakeBatch(folder, kSources, 120);
  const fs::path list = folder / "list";
  ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
  const fs::path errors = folder / "stderr.txt";
  Descriptor err;
  err.fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = Spawn({"-p", "50", "-o", Arg(folder / "out"), "-j", "2", "-f", list.string()},
                          nothing.fd, nothing.fd, err.fd);
  ASSERT_GT(pid, 0);
  // Opening the FIFO for writing waits for the tool to open it for reading.
  Descriptor writer;
  writer.fd = open(list.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer.fd, 0);
  std::string names;
  for (const auto &source : sources) {
    names += source.string() + "\n";
  }
  ASSERT_EQ(write(writer.fd, names.data(), names.size()), static_cast<ssize_t>(names.size()));
  // Wait (without a time limit of its own) for the first output to appear.
  while (!fs::exists(folder / "out" / "s0.bmp") && waitpid(pid, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  EXPECT_EQ(ExitCode(pid), 130);
  writer.Close();

  std::set<std::string> sourceNames;
  for (const auto &source : sources) {
    sourceNames.insert(source.filename().string());
  }
  for (const auto &entry : fs::directory_iterator(folder / "out")) {
    const std::string name = entry.path().filename().string();
    ASSERT_EQ(sourceNames.count(name), 1u) << "stray file " << name;
    // Every output present is whole: what the library writes for it.
    EXPECT_EQ(ReadBytes(entry.path()), [&] {
      const fs::path expected = folder / "expected.bmp";
      EXPECT_EQ(Resize(folder / "in" / name, expected, 50), ZELVO_STATUS_DONE);
      return ReadBytes(expected);
    }()) << name;
  }
  const std::string said = Text(errors);
  EXPECT_EQ(said.rfind("zelvo-resize: interrupted; ", 0), 0u) << said;
  EXPECT_NE(said.find(" 0 failed\n"), std::string::npos) << said;
}

// What a terminal shows of what was written to it, line by line, trailing
// blanks dropped: enough of one for a line redrawn with "\r", blanks and
// backspaces ("\n" arrives as "\r\n").
class TerminalScreen {
 public:
  void Show(const std::string &text) {
    for (const char c : text) {
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        ++row_;
      } else if (c == '\b') {
        column_ -= column_ > 0 ? 1 : 0;
      } else {
        if (lines_.size() <= row_) {
          lines_.resize(row_ + 1);
        }
        std::string &line = lines_[row_];
        if (line.size() <= column_) {
          line.resize(column_ + 1, ' ');
        }
        line[column_++] = c;
      }
    }
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = lines_;
    for (std::string &line : lines) {
      line.erase(line.find_last_not_of(' ') + 1);
    }
    return lines;
  }

 private:
  std::vector<std::string> lines_;
  size_t row_ = 0;
  size_t column_ = 0;
};

// Ctrl-C on a terminal: the terminal echoes "^C" where the cursor is, past
// the end of the progress line, beyond what wiping the line's own width
// would reach. That line is kept, echo and all, and the summary stands on
// a line of its own.
TEST(BatchOnPosix, TheSummaryAfterCtrlCIsALineOfItsOwn) {
  TempFolder folder;
  MakeBatch(folder, 1, 12);
  const fs::path list = folder / "list";
  ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
  Descriptor master;
  Descriptor slave;
  ASSERT_TRUE(OpenPseudoTerminal(&master, &slave));
  Descriptor nothing;
  nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = Spawn({"-p", "50", "-o", Arg(folder / "out"), "-f", list.string()}, nothing.fd,
                          nothing.fd, slave.fd);
  ASSERT_GT(pid, 0);
  slave.Close();
  // The list stays open and empty: the run waits for names, its progress
  // line drawn.
  Descriptor writer;
  writer.fd = open(list.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer.fd, 0);
  std::string before;
  char buffer[256];
  while (before.find(" files") == std::string::npos) {
    const ssize_t count = read(master.fd, buffer, sizeof buffer);
    ASSERT_GT(count, 0) << before;
    before.append(buffer, static_cast<size_t>(count));
  }
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const std::string after = ReadAll(master.fd);
  EXPECT_EQ(ExitCode(pid), 130) << before << after;
  TerminalScreen screen;
  screen.Show(before);
  screen.Show("^C");
  screen.Show(after);
  const std::vector<std::string> lines = screen.Lines();
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("zelvo-resize: 0 of ? files", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "s^C") << lines[0];
  EXPECT_EQ(lines[1], "zelvo-resize: interrupted; 0 done, 0 skipped, 0 failed");
}

// Reading a pipe and writing one take the library's stream support.
TEST(CommandLineOnPosix, DashReadsAndWritesPipes) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  ASSERT_EQ(Resize(fs::u8path(sample), folder / "expected.bmp", 25), ZELVO_STATUS_DONE);
  int in[2];
  int out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  Descriptor inRead{in[0]}, inWrite{in[1]}, outRead{out[0]}, outWrite{out[1]};
  Descriptor err;
  err.fd = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = Spawn({"-", "-", "25%"}, inRead.fd, outWrite.fd, err.fd);
  inRead.Close();
  outWrite.Close();
  // Feed and drain at once, so neither pipe's buffer can stall the tool.
  const auto input = ReadBytes(fs::u8path(sample));
  std::thread feeder([&] {
    size_t sent = 0;
    while (sent < input.size()) {
      const ssize_t count = write(inWrite.fd, input.data() + sent, input.size() - sent);
      if (count <= 0) {
        break;
      }
      sent += static_cast<size_t>(count);
    }
    inWrite.Close();
  });
  const std::string written = ReadAll(outRead.fd);
  feeder.join();
  EXPECT_EQ(ExitCode(pid), 0) << Text(folder / "stderr.txt");
  const auto expected = ReadBytes(folder / "expected.bmp");
  EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace zelvo_test
