// SPDX-License-Identifier: MIT
// Streams on Windows that cannot be read in the order a destination
// written in place needs (a top-down pipe into a pipe, an enlarged one whose
// rows are made in pieces): held in the temporary folder, they give the
// bytes the same file gives, and leave nothing there.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>

#include "test_support.h"

namespace zelvo_test {
namespace {

std::wstring PipeName(const wchar_t *role) {
  return L"\\\\.\\pipe\\zelvo-held-" + std::wstring(role) + L"-" +
         std::to_wstring(GetCurrentProcessId());
}

// Spill files of this process left in the temporary folder.
int LeftInTemporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) {
    return -1;
  }
  const std::wstring prefix = L".zelvo-spill." + std::to_wstring(GetCurrentProcessId()) + L".";
  int left = 0;
  for (const auto &entry : fs::directory_iterator(fs::path(std::wstring(folder, length)))) {
    left += entry.path().filename().wstring().compare(0, prefix.size(), prefix) == 0;
  }
  return left;
}

// The status of resizing source, sent through one pipe, into another that
// is read whole into *received.
int32_t ResizePipeToPipe(const std::vector<uint8_t> &source, int32_t percent,
                         std::vector<uint8_t> *received) {
  const std::wstring in = PipeName(L"in");
  const std::wstring out = PipeName(L"out");
  const HANDLE sending = CreateNamedPipeW(in.c_str(), PIPE_ACCESS_OUTBOUND,
                                          PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  const HANDLE receiving = CreateNamedPipeW(
      out.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  if (sending == INVALID_HANDLE_VALUE || receiving == INVALID_HANDLE_VALUE) {
    return -1;
  }
  std::thread sender([&] {
    if (ConnectNamedPipe(sending, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      for (size_t done = 0; done < source.size();) {
        DWORD written = 0;
        const DWORD asked = static_cast<DWORD>(std::min<size_t>(source.size() - done, 1 << 20));
        if (!WriteFile(sending, source.data() + done, asked, &written, nullptr) || written == 0) {
          break;
        }
        done += written;
      }
      FlushFileBuffers(sending);
    }
    CloseHandle(sending);
  });
  std::thread receiver([&] {
    if (ConnectNamedPipe(receiving, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      std::vector<uint8_t> chunk(65536);
      DWORD got = 0;
      while (ReadFile(receiving, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) &&
             got > 0) {
        received->insert(received->end(), chunk.begin(), chunk.begin() + got);
      }
    }
    CloseHandle(receiving);
  });
  const int32_t status = BitmapResize(in.c_str(), out.c_str(), percent);
  sender.join();
  // A call that never opened its destination leaves the receiver waiting.
  if (status != ZELVO_STATUS_DONE) {
    CloseHandle(CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  receiver.join();
  return status;
}

TEST(HeldStreams, AHeldStreamGivesTheBytesOfTheFileAndLeavesNothing) {
  SourceLayout topDown;
  topDown.topDown = true;
  const struct {
    const char *name;
    std::vector<uint8_t> source;
    int32_t percent;
  } cases[] = {{"top-down", EncodeBmp(PatternPixels(300, 200), topDown), 150},
               {"enlarged in pieces", EncodeBmp(PatternPixels(100000, 3)), 200}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBytes(folder / "in.bmp", c.source);
    ASSERT_EQ(Resize(folder / "in.bmp", folder / "out.bmp", c.percent), ZELVO_STATUS_DONE);
    std::vector<uint8_t> received;
    EXPECT_EQ(ResizePipeToPipe(c.source, c.percent, &received), ZELVO_STATUS_DONE);
    EXPECT_TRUE(received == ReadBytes(folder / "out.bmp"))
        << received.size() << " bytes received, " << fs::file_size(folder / "out.bmp")
        << " written";
    EXPECT_EQ(LeftInTemporaryFolder(), 0);
  }
}

}  // namespace
}  // namespace zelvo_test
