// SPDX-License-Identifier: MIT
// The tool and the console on Windows: names written to a console as they
// are, the UTF-8 bytes anywhere else, and closing the console (or logging
// off, or shutting down) during a batch. The console control events are
// delivered as the system delivers them, by a thread started in the tool
// at kernel32's CtrlRoutine.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

const char kName[] = u8"caf\u00e9 \u5199\u771f.bmp";

struct OwnedHandle {
  HANDLE handle = nullptr;
  ~OwnedHandle() {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    }
  }
};

// The tool's command line for CreateProcessW; the test's arguments hold
// no quote and end in no backslash.
std::wstring CommandLine(const Arguments &arguments) {
  std::wstring command = L"\"" + fs::u8path(ZELVO_CLI_PATH).wstring() + L"\"";
  for (const std::string &argument : arguments) {
    command += L" \"" + fs::u8path(argument).wstring() + L"\"";
  }
  return command;
}

TEST(ConsoleOnWindows, StandardErrorThatIsNoConsoleGetsTheUtf8Bytes) {
  TempFolder folder;
  fs::create_directory(folder / "out");
  const ToolRun run =
      RunTool({"-p", "50", "-o", Arg(folder / "out"), Arg(folder / fs::u8path(kName))}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("caf\xC3\xA9 \xE5\x86\x99\xE7\x9C\x9F.bmp"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("0 done, 0 skipped, 1 failed\n"), std::string::npos) << run.err;
}

// The text of a console's screen, row after row.
std::wstring ScreenText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) {
    return {};
  }
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  std::wstring text(cells, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, &text[0], cells, COORD{0, 0}, &read);
  text.resize(read);
  return text;
}

// The screen of this process's console, which this makes when it has none;
// false when there is no console whose screen can be read back (Wine
// without a display).
bool OpenScreen(OwnedHandle *screen, bool *made) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  *made = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    screen->handle =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen->handle != INVALID_HANDLE_VALUE &&
        GetConsoleScreenBufferInfo(screen->handle, &info)) {
      return true;
    }
    if (screen->handle != INVALID_HANDLE_VALUE) {
      CloseHandle(screen->handle);
    }
    screen->handle = nullptr;
    if (attempt > 0 || GetConsoleWindow() != nullptr || !AllocConsole()) {
      break;
    }
    *made = true;
  }
  if (*made) {
    FreeConsole();
  }
  return false;
}

// What the console shows after the tool ran with its standard output and
// error there; false when there is no console to read back.
bool RunInConsole(const Arguments &arguments, const TempFolder &folder, std::wstring *text) {
  OwnedHandle screen;
  bool made = false;
  if (!OpenScreen(&screen, &made)) {
    return false;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = screen.handle;
  startup.hStdError = screen.handle;
  PROCESS_INFORMATION process{};
  std::wstring command = CommandLine(arguments);
  const bool started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.path().c_str(), &startup, &process);
  EXPECT_TRUE(started) << "error " << GetLastError();
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    *text = ScreenText(screen.handle);
  }
  if (made) {
    FreeConsole();
  }
  return true;
}

TEST(ConsoleOnWindows, AConsoleShowsNamesAsTheyAre) {
  TempFolder folder;
  fs::create_directory(folder / "out");
  std::wstring screen;
  if (!RunInConsole({"-p", "50", "-o", "out", kName}, folder, &screen)) {
    GTEST_SKIP() << "no console whose screen can be read back";
  }
  EXPECT_NE(screen.find(fs::u8path(kName).wstring()), std::wstring::npos)
      << fs::path(screen).u8string();
}

// Delivers a console control event as the system does: a thread started in
// the process at kernel32's CtrlRoutine, which runs its handlers. Once a
// handler has returned from a close, logoff or shutdown event the system
// ends the process, and so does this. A process that ends itself first
// (ExitProcess) ends that thread with its own exit status.
bool SendControlEvent(HANDLE process, DWORD event, DWORD ownExitStatus) {
  const FARPROC routine = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
  LPTHREAD_START_ROUTINE start = nullptr;
  static_assert(sizeof start == sizeof routine, "function pointers differ");
  std::memcpy(&start, &routine, sizeof start);
  if (start == nullptr) {
    return false;
  }
  void *parameter = reinterpret_cast<void *>(static_cast<uintptr_t>(event));
  OwnedHandle thread;
  thread.handle = CreateRemoteThread(process, nullptr, 0, start, parameter, 0, nullptr);
  if (thread.handle == nullptr) {
    return false;
  }
  WaitForSingleObject(thread.handle, INFINITE);
  DWORD status = 0;
  GetExitCodeThread(thread.handle, &status);
  // Ctrl-C and Ctrl-Break end the process only where no handler took them.
  const bool handledAlone = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (status != ownExitStatus && !handledAlone) {
    TerminateProcess(process, static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return true;
}

bool HasOutput(const fs::path &folder) {
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".bmp") {
      return true;
    }
  }
  return false;
}

// Until a file is done in out, or the process has ended.
void WaitForOutput(const fs::path &out, HANDLE process) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!HasOutput(out) && std::chrono::steady_clock::now() < deadline &&
         WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

struct StartedTool {
  OwnedHandle process;
  OwnedHandle errors;
};

// The tool started with standard error in the new file err and standard
// input from input (an inheritable handle, or none). A file of its own for
// each run: a console the system makes for the tool may hold the tool's
// handles a while after it has ended.
bool StartTool(const Arguments &arguments, const fs::path &err, HANDLE input, StartedTool *tool) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  tool->errors.handle = CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (tool->errors.handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdError = tool->errors.handle;
  startup.hStdInput = input;
  PROCESS_INFORMATION process{};
  std::wstring command = CommandLine(arguments);
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  tool->process.handle = process.hProcess;
  CloseHandle(tool->errors.handle);
  tool->errors.handle = nullptr;
  return true;
}

// Closing the console, logging off and shutting down stop the batch
// between files: those in flight are finished whole, the summary says how
// many, and the exit status is 130.
TEST(ConsoleOnWindows, ClosingLogoffAndShutdownFinishTheFilesInFlight) {
  TempFolder folder;
  fs::create_directory(folder / "in");
  const Pixels pixels = PatternPixels(600, 400);
  const Pixels expected = ReferenceResize(pixels, 900, 600);
  constexpr int kSources = 40;
  Arguments sources;
  for (int i = 0; i < kSources; ++i) {
    const fs::path source = folder / "in" / ("s" + std::to_string(i) + ".bmp");
    WriteBytes(source, EncodeBmp(pixels));
    sources.push_back(Arg(source));
  }
  for (const DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    const fs::path out = folder / ("out" + std::to_string(event));
    fs::create_directory(out);
    Arguments arguments = {"-j", "2", "-p", "150", "-o", Arg(out)};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    StartedTool tool;
    const fs::path err = folder / ("err" + std::to_string(event) + ".txt");
    ASSERT_TRUE(StartTool(arguments, err, nullptr, &tool)) << "error " << GetLastError();
    // Sent once the first file is done, while the others are to come.
    WaitForOutput(out, tool.process.handle);
    ASSERT_TRUE(SendControlEvent(tool.process.handle, event, 130)) << "error " << GetLastError();
    WaitForSingleObject(tool.process.handle, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(tool.process.handle, &code);
    EXPECT_EQ(code, 130u);

    std::string text = Text(err);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::smatch summary;
    ASSERT_TRUE(std::regex_search(
        text, summary,
        std::regex("zelvo-resize: interrupted; ([0-9]+) done, 0 skipped, 0 failed\n")))
        << text;
    const std::vector<std::string> names = NamesIn(out);
    EXPECT_EQ(std::to_string(names.size()), summary[1].str()) << text;
    EXPECT_LT(names.size(), static_cast<size_t>(kSources));
    for (const std::string &name : names) {
      SCOPED_TRACE(name);
      ASSERT_EQ(fs::path(name).extension(), ".bmp");
      EXPECT_EQ(DecodeDestination(ReadBytes(out / name)).bgr, expected.bgr);
    }
  }
}

// A run whose names come from a pipe whose writer is silent: Ctrl-C,
// Ctrl-Break and closing the console end the wait for names at once (there
// is no EINTR: the read is cancelled), the summary is printed and the exit
// status is 130, as on POSIX. The file done is whole.
TEST(ConsoleOnWindows, AnInterruptEndsAWaitForNames) {
  TempFolder folder;
  const Pixels pixels = PatternPixels(60, 40);
  WriteBytes(folder / "in.bmp", EncodeBmp(pixels));
  for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
    SCOPED_TRACE(event);
    const fs::path out = folder / ("out" + std::to_string(event));
    fs::create_directory(out);
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    OwnedHandle namesRead, namesWrite;
    ASSERT_TRUE(CreatePipe(&namesRead.handle, &namesWrite.handle, &inherit, 0));
    SetHandleInformation(namesWrite.handle, HANDLE_FLAG_INHERIT, 0);
    const std::string name = Arg(folder / "in.bmp") + "\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(namesWrite.handle, name.data(), static_cast<DWORD>(name.size()), &written,
                          nullptr));

    StartedTool tool;
    const fs::path err = folder / ("err" + std::to_string(event) + ".txt");
    ASSERT_TRUE(StartTool({"-p", "50", "-o", Arg(out), "-f", "-"}, err, namesRead.handle, &tool))
        << "error " << GetLastError();
    WaitForOutput(out, tool.process.handle);
    ASSERT_TRUE(SendControlEvent(tool.process.handle, event, 130));
    // The writer stays open: only the interrupt can end the run.
    WaitForSingleObject(tool.process.handle, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(tool.process.handle, &code);
    EXPECT_EQ(code, 130u);
    std::string text = Text(err);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    EXPECT_EQ(text, "zelvo-resize: interrupted; 1 done, 0 skipped, 0 failed\n");
    EXPECT_EQ(NamesIn(out), std::vector<std::string>{"in.bmp"});
    EXPECT_EQ(DecodeDestination(ReadBytes(out / "in.bmp")).bgr,
              ReferenceResize(pixels, 30, 20).bgr);
  }
}

}  // namespace
}  // namespace zelvo_test
