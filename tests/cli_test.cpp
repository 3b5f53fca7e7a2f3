// The command-line tool, run as a user runs it.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace zelvo_test {
namespace {

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

using Arguments = std::vector<std::string>;

std::string Text(const fs::path &path) {
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

#if defined(_WIN32)
// One argument as the C runtime's command-line parser reads it back:
// backslashes are literal unless they come before a quote.
std::wstring QuoteArgument(const std::wstring &text) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE InheritableOutput(const fs::path &path) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the tool directly, no shell between, and returns its exit code.
int Run(const Arguments &arguments, const fs::path &out, const fs::path &err) {
  const fs::path tool = fs::u8path(ZELVO_CLI_PATH);
  std::wstring command = QuoteArgument(tool.wstring());
  for (const auto &argument : arguments) {
    command += L" " + QuoteArgument(fs::u8path(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableOutput(out);
  startup.hStdError = InheritableOutput(err);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(tool.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (!started) {
    ADD_FAILURE() << "cannot start " << tool << ": error " << GetLastError();
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
#else
std::string Quote(const std::string &text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Runs the tool through the shell (under the build's emulator when it is
// cross-compiled) and returns its exit code.
int Run(const Arguments &arguments, const fs::path &out, const fs::path &err) {
  std::string command;
  for (const std::string &part : std::vector<std::string>{ZELVO_CLI_LAUNCHER}) {
    command += Quote(part) + " ";
  }
  command += Quote(ZELVO_CLI_PATH);
  for (const auto &argument : arguments) {
    command += " " + Quote(argument);
  }
  command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

ToolRun RunTool(const Arguments &arguments, const TempFolder &folder) {
  const fs::path out = folder / "stdout.txt";
  const fs::path err = folder / "stderr.txt";
  const int code = Run(arguments, out, err);
  ToolRun run{code, Text(out), Text(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
}

// A file-system path as the tool takes it on its command line.
std::string Arg(const fs::path &path) {
  return path.u8string();
}

TEST(CommandLine, ResizesTheSample) {
  TempFolder folder;
  const ToolRun run = RunTool({ZELVO_SAMPLE_PATH, Arg(folder / "half.bmp"), "50"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Pixels half = DecodeDestination(ReadBytes(folder / "half.bmp"));
  EXPECT_EQ(half.width, 48);
  EXPECT_EQ(half.height, 32);
}

TEST(CommandLine, NonAsciiFileNames) {
  TempFolder folder;
  // Outside any single code page, and an astral character besides.
  const fs::path source = folder / fs::u8path(u8"caf\u00e9 \u5199\u771f \U0001F5BC.bmp");
  const fs::path destination = folder / fs::u8path(u8"\u0161\u0101 \U0001F600.bmp");
  WriteBytes(source, ReadBytes(fs::u8path(ZELVO_SAMPLE_PATH)));
  const ToolRun run = RunTool({Arg(source), Arg(destination), "25"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(DecodeDestination(ReadBytes(destination)).width, 24);
}

TEST(CommandLine, FailuresNameTheFileOnOneLine) {
  TempFolder folder;
  WriteBytes(folder / "short.bmp", {'B', 'M'});
  const std::string sample = ZELVO_SAMPLE_PATH;
  const std::string out = Arg(folder / "out.bmp");
  const struct {
    Arguments arguments;
    std::string named;
  } cases[] = {
      {{Arg(folder / "absent.bmp"), out, "50"}, "absent.bmp"},
      {{Arg(folder / "short.bmp"), out, "50"}, "short.bmp"},
      {{sample, out, "-50"}, "test-card.bmp"},
      {{sample, Arg(folder / "no" / "x.bmp"), "50"}, "x.bmp"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
    const ToolRun run = RunTool(c.arguments, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"short.bmp"});
}

#if !defined(_WIN32)
TEST(CommandLine, AFailedWriteSaysWhatItLeft) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  // A missing folder leaves nothing touched; /dev/full takes the bytes in
  // place and fails them.
  const ToolRun missing = RunTool({sample, Arg(folder / "no" / "x.bmp"), "50"}, folder);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("left as it was"), std::string::npos) << missing.err;
  const ToolRun device = RunTool({sample, "/dev/full", "50"}, folder);
  EXPECT_EQ(device.exitCode, 1);
  EXPECT_EQ(device.err.find("left as it was"), std::string::npos) << device.err;
  EXPECT_NE(device.err.find("may have taken part"), std::string::npos) << device.err;
}
#endif

TEST(CommandLine, BadArgumentsPrintTheUsage) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  const std::string out = Arg(folder / "out.bmp");
  const Arguments cases[] = {
      {},
      {sample},
      {sample, out},
      {sample, out, "50", "extra"},
      {sample, out, "fifty"},
      {sample, out, "5.5"},
      {sample, out, ""},
      {sample, out, "2147483648"},
      {sample, out, "-2147483649"},
      {sample, out, " 50"},
      {sample, out, "+"},
      {sample, out, "-"},
      {sample, out, "0x10"},
      {sample, out, "1e3"},
      {sample, out, "50%"},
      {sample, out, "99999999999999999999"},
      {"--", sample, out},
      {"--", sample, out, "50", "extra"},
  };
  for (const Arguments &arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const ToolRun run = RunTool(arguments, folder);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("usage: zelvo-resize"), std::string::npos);
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(CommandLine, HelpAndVersion) {
  TempFolder folder;
  const ToolRun help = RunTool({"--help"}, folder);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: zelvo-resize", 0), 0u);
  const ToolRun version = RunTool({"--version"}, folder);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("zelvo-resize ", 0), 0u);
}

}  // namespace
}  // namespace zelvo_test
