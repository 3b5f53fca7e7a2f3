// SPDX-License-Identifier: MIT
#include "cli_support.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#endif

#include <cstdlib>

namespace zelvo_test {

namespace {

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
    // Backslashes are held back until the next character shows what they mean. Before a quote, n
    // of them become 2n + 1, so one backslash and a quote come out as three backslashes and a
    // quote; before anything else they stay n.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE InheritableFile(const fs::path &path, bool input) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  // A handle is passed on to the child only if it was made inheritable and CreateProcessW is told
  // to inherit, as Run does.
  inherit.bInheritHandle = TRUE;
  return CreateFileW(path.c_str(), input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                     input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs the tool directly, no shell between, and returns its exit code.
int Run(const Arguments &arguments, const fs::path &out, const fs::path &err,
        const fs::path &input) {
  const fs::path tool = fs::u8path(ZELVO_CLI_PATH);
  std::wstring command = QuoteArgument(tool.wstring());
  for (const auto &argument : arguments) {
    command += L" " + QuoteArgument(fs::u8path(argument).wstring());
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Without an input file the tool shares the test's own standard input. That handle is not Run's
  // to close, hence the condition further down.
  startup.hStdInput = input.empty() ? GetStdHandle(STD_INPUT_HANDLE) : InheritableFile(input, true);
  startup.hStdOutput = InheritableFile(out, false);
  startup.hStdError = InheritableFile(err, false);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  const BOOL started = CreateProcessW(tool.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  if (!input.empty()) {
    CloseHandle(startup.hStdInput);
  }
  // The tool holds its inherited copies by now. Closing these lets RunTool read and delete the
  // files once the tool has ended.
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
// Inside single quotes the shell treats everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string &text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Runs the tool through the shell (under the build's emulator when it is
// cross-compiled) and returns its exit code.
int Run(const Arguments &arguments, const fs::path &out, const fs::path &err,
        const fs::path &input) {
  std::string command;
  for (const auto &part : ToolCommandLine(arguments)) {
    command += Quote(part) + " ";
  }
  command += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  // With no input given the tool reads an immediate end of file and cannot wait on the terminal of
  // whoever runs the tests.
  command += " <" + Quote(input.empty() ? std::string("/dev/null") : input.string());
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

std::vector<std::string> ToolCommandLine(const Arguments &arguments) {
  std::vector<std::string> command{ZELVO_CLI_LAUNCHER};
  command.push_back(ZELVO_CLI_PATH);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::string Text(const fs::path &path) {
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Both files are read before they are removed, and they are gone on return, so a test that lists
// the folder sees none of them. They must not share a name with a file the test keeps there.
ToolRun RunTool(const Arguments &arguments, const TempFolder &folder, const fs::path &input) {
  const fs::path out = folder / "stdout.txt";
  const fs::path err = folder / "stderr.txt";
  const int code = Run(arguments, out, err, input);
  ToolRun run{code, Text(out), Text(err)};
#if defined(_WIN32)
  // Standard error is in text mode there: lines end in CR LF.
  for (size_t at = run.err.find("\r\n"); at != std::string::npos; at = run.err.find("\r\n", at)) {
    // Only the CR goes; at then points at the LF, from where the search continues.
    run.err.erase(at, 1);
  }
#endif
  fs::remove(out);
  fs::remove(err);
  return run;
}

#if defined(_WIN32)
// External linkage comes from the extern declarations in the header; a const at namespace scope
// would otherwise be local to this file.
const uint32_t kNoSuchFile = ERROR_FILE_NOT_FOUND;
const uint32_t kNoSuchFolder = ERROR_PATH_NOT_FOUND;

std::string SystemText(uint32_t code) {
  wchar_t text[512];
  // IGNORE_INSERTS leaves placeholders such as %1 in the text, since no values are supplied for
  // them. On failure the length is 0 and the result is empty.
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, 512, nullptr);
  std::wstring words(text, length);
  while (!words.empty() && std::wstring(L"\r\n .").find(words.back()) != std::wstring::npos) {
    words.pop_back();
  }
  return fs::path(words).u8string();
}
#else
// POSIX reports a missing file and a missing folder with the same code, while Windows tells them
// apart.
const uint32_t kNoSuchFile = ENOENT;
const uint32_t kNoSuchFolder = ENOENT;

std::string SystemText(uint32_t code) {
  return std::strerror(static_cast<int>(code));
}
#endif

// UTF-8 on every system; on Windows, Run turns it back into wide characters with u8path.
std::string Arg(const fs::path &path) {
  return path.u8string();
}

}  // namespace zelvo_test
