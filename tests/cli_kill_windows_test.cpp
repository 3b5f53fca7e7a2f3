// SPDX-License-Identifier: MIT
// A process killed while it writes its destination leaves no temporary
// file behind on Windows either: the file is marked for deletion until it
// is complete. The tool is run and ended with TerminateProcess once it
// writes its temporary file. (The mark is set by a second call right after
// the file is made: a process ended between the two leaves the file, and
// no Windows call closes that moment on every system.)
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <thread>

#include "cli_support.h"

namespace zelvo_test {
namespace {

// Quotes one argument for CreateProcessW's command line.
std::wstring Quoted(const std::string &argument) {
  std::wstring quoted = L"\"";
  for (const char c : argument) {
    quoted += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  return quoted + L"\"";
}

// A temporary file that has taken its first bytes: the tool is writing.
bool WritesTemporaryFile(const fs::path &folder) {
  for (const auto &entry : fs::directory_iterator(folder)) {
    std::error_code error;
    if (entry.path().extension() == ".tmp" && fs::file_size(entry.path(), error) > 0 && !error) {
      return true;
    }
  }
  return false;
}

TEST(CommandLineOnWindows, KilledWhileWritingLeavesNoTemporaryFile) {
  TempFolder folder;
  // 1500 x 1000 at 300%: a 40 MB destination, long enough to be caught.
  const Pixels pixels = PatternPixels(1500, 1000);
  WriteBytes(folder / "in.bmp", EncodeBmp(pixels));
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  int caught = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    WriteBytes(folder / "out.bmp", old);
    std::wstring command;
    for (const std::string &part :
         ToolCommandLine({Arg(folder / "in.bmp"), Arg(folder / "out.bmp"), "300"})) {
      command += (command.empty() ? L"" : L" ") + Quoted(part);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process));
    // Kill it once it writes its temporary file, or when it has finished.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT &&
           std::chrono::steady_clock::now() < deadline) {
      if (WritesTemporaryFile(folder.path())) {
        if (TerminateProcess(process.hProcess, 9)) {
          ++caught;
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The old file or the whole new one, and nothing else.
    const std::vector<uint8_t> now = ReadBytes(folder / "out.bmp");
    if (now != old) {
      EXPECT_EQ(DecodeDestination(now).bgr, ReferenceResize(pixels, 4500, 3000).bgr);
    }
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
  }
  RecordProperty("killed_while_writing", caught);
}

}  // namespace
}  // namespace zelvo_test
