// The command-line tool, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "test_support.h"

namespace zelvo_test {
namespace {

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

std::string Quote(const std::string &text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

ToolRun RunTool(const std::string &arguments, const TempFolder &folder) {
  const fs::path out = folder / "stdout.txt";
  const fs::path err = folder / "stderr.txt";
  const std::string command = Quote(ZELVO_CLI_PATH) + " " + arguments + " >" + Quote(out.string()) +
                              " 2>" + Quote(err.string());
  const int status = std::system(command.c_str());
  const auto text = [](const fs::path &path) {
    const auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
}

TEST(CommandLine, ResizesTheSample) {
  TempFolder folder;
  const ToolRun run = RunTool(
      Quote(ZELVO_SAMPLE_PATH) + " " + Quote((folder / "half.bmp").string()) + " 50", folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Pixels half = DecodeDestination(ReadBytes(folder / "half.bmp"));
  EXPECT_EQ(half.width, 48);
  EXPECT_EQ(half.height, 32);
}

TEST(CommandLine, FailuresNameTheFileOnOneLine) {
  TempFolder folder;
  WriteBytes(folder / "short.bmp", {'B', 'M'});
  const std::string sample = Quote(ZELVO_SAMPLE_PATH);
  const std::string out = Quote((folder / "out.bmp").string());
  const struct {
    std::string arguments;
    std::string named;
  } cases[] = {
      {Quote((folder / "absent.bmp").string()) + " " + out + " 50", "absent.bmp"},
      {Quote((folder / "short.bmp").string()) + " " + out + " 50", "short.bmp"},
      {sample + " " + out + " -50", "test-card.bmp"},
      {sample + " " + Quote((folder / "no" / "x.bmp").string()) + " 50", "x.bmp"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(c.arguments, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"short.bmp"});
}

TEST(CommandLine, BadArgumentsPrintTheUsage) {
  TempFolder folder;
  const std::string sample = Quote(ZELVO_SAMPLE_PATH);
  const std::string out = Quote((folder / "out.bmp").string());
  for (const std::string &arguments :
       {std::string(""), sample, sample + " " + out, sample + " " + out + " 50 extra",
        sample + " " + out + " fifty", sample + " " + out + " 5.5", sample + " " + out + " ''",
        sample + " " + out + " 2147483648", sample + " " + out + " -2147483649",
        sample + " " + out + " ' 50'"}) {
    SCOPED_TRACE(arguments);
    const ToolRun run = RunTool(arguments, folder);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage: zelvo-resize"), std::string::npos);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(CommandLine, HelpAndVersion) {
  TempFolder folder;
  const ToolRun help = RunTool("--help", folder);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: zelvo-resize", 0), 0u);
  const ToolRun version = RunTool("--version", folder);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("zelvo-resize ", 0), 0u);
}

}  // namespace
}  // namespace zelvo_test
