// SPDX-License-Identifier: MIT
// The destination on Windows when another program has it open for a moment
// (zelvo_file_holder stands in for a virus scanner or a viewer), when the
// current folder changes during a call, for long paths and for stream names.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

fs::path ThisProgramsFolder() {
  std::wstring name(32768, L'\0');
  name.resize(GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size())));
  return fs::path(name).parent_path();
}

bool HasTemporaryFile(const fs::path &folder) {
  for (const auto &entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".tmp") {
      return true;
    }
  }
  return false;
}

// zelvo_file_holder holding a file until Release() or its time is up,
// sharing it as sharing says (see file_holder_windows.cpp).
class HeldFile {
 public:
  HeldFile(const fs::path &file, DWORD milliseconds, const wchar_t *sharing = L"read-write") {
    static std::atomic<unsigned> serial{0};
    const std::wstring name = L"zelvo-holder-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial++);
    ready_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-ready").c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, (name + L"-release").c_str());
    std::wstring command = L"\"" + (ThisProgramsFolder() / L"zelvo_file_holder.exe").wstring() +
                           L"\" \"" + file.wstring() + L"\" " + name + L"-ready " + name +
                           L"-release " + std::to_wstring(milliseconds) + L" " + sharing;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
      CloseHandle(process.hThread);
      process_ = process.hProcess;
    }
  }
  ~HeldFile() {
    Release();
    CloseHandle(ready_);
    CloseHandle(release_);
  }
  HeldFile(const HeldFile &) = delete;
  HeldFile &operator=(const HeldFile &) = delete;

  // Whether the file is open in the other process.
  bool WaitUntilHeld() {
    const HANDLE either[] = {ready_, process_};
    return process_ != nullptr && WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
  }
  // Lets go and waits until the other process has ended.
  void Release() {
    if (process_ != nullptr) {
      SetEvent(release_);
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
      process_ = nullptr;
    }
  }

 private:
  HANDLE ready_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE process_ = nullptr;
};

class DestinationSharingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 20 x 10 at 50%: 10 x 5.
    WriteBytes(folder_ / "in.bmp", EncodeBmp(pixels_));
  }
  std::vector<uint8_t> Expected() const { return ReferenceResize(pixels_, 10, 5).bgr; }
  const Pixels pixels_ = PatternPixels(20, 10);
  TempFolder folder_;
};

TEST_F(DestinationSharingTest, DestinationHeldForAMomentIsReplacedOnceLetGo) {
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(out, kOld);
  HeldFile holder(out, 300);
  ASSERT_TRUE(holder.WaitUntilHeld());
  EXPECT_EQ(Resize(folder_ / "in.bmp", out, 50), kDone);
  holder.Release();
  EXPECT_EQ(DecodeDestination(ReadBytes(out)).bgr, Expected());
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

TEST_F(DestinationSharingTest, DestinationHeldLongerIsLeftAsItWas) {
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(out, kOld);
  HeldFile holder(out, 5000);
  ASSERT_TRUE(holder.WaitUntilHeld());
  EXPECT_EQ(Resize(folder_ / "in.bmp", out, 50), kNotWritten);
  holder.Release();
  EXPECT_EQ(ReadBytes(out), kOld);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

// A viewer that shares deletion (most do, so that files can be deleted
// while shown) does not stand in the way of the test the old file must
// pass: the call gets as far as its new file while the viewer holds the
// old one, and replaces it (at once where the system renames with POSIX
// semantics, else once the viewer, let go when the new file is seen, has
// closed it). One that shares nothing is given its moment, then the call
// gives up with the old file as it was.
TEST_F(DestinationSharingTest, HolderIsWaitedForOnlyWhenItDoesNotShareDeletion) {
  struct Case {
    const wchar_t *sharing;
    int32_t status;
  };
  for (const Case c : {Case{L"read-delete", kDone}, Case{L"none", kNotWritten}}) {
    SCOPED_TRACE(fs::path(c.sharing).string());
    const fs::path out = folder_ / "out.bmp";
    WriteBytes(out, kOld);
    HeldFile holder(out, 20000, c.sharing);
    ASSERT_TRUE(holder.WaitUntilHeld());
    std::atomic<bool> returned{false};
    std::thread watcher([&] {
      while (!HasTemporaryFile(folder_.path()) && !returned) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      holder.Release();
    });
    const int32_t status = Resize(folder_ / "in.bmp", out, 50);
    returned = true;
    watcher.join();
    EXPECT_EQ(status, c.status);
    if (c.status == kDone) {
      EXPECT_EQ(DecodeDestination(ReadBytes(out)).bgr, Expected());
    } else {
      EXPECT_EQ(ReadBytes(out), kOld);
    }
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
  }
}

// A file deleted (without POSIX semantics) while open stays, pending
// deletion, until its last handle closes, and no open reaches it
// meanwhile: the call waits for it to go, then makes the destination anew.
TEST_F(DestinationSharingTest, DestinationPendingDeletionIsWaitedFor) {
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(out, kOld);
  HeldFile holder(out, 300, L"pending");
  ASSERT_TRUE(holder.WaitUntilHeld());
  EXPECT_EQ(Resize(folder_ / "in.bmp", out, 50), kDone);
  holder.Release();
  EXPECT_EQ(DecodeDestination(ReadBytes(out)).bgr, Expected());
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

// The call starts in `here`, reading its source from a pipe; once the call
// has opened the pipe, the other end moves the process to `there`, and only
// then sends the image.
TEST_F(DestinationSharingTest, RelativeDestinationStaysInTheFolderCurrentAtTheStart) {
  const fs::path here = folder_ / "here";
  const fs::path there = folder_ / "there";
  fs::create_directory(here);
  fs::create_directory(there);
  WriteBytes(here / "out.bmp", kOld);
  const std::wstring pipeName =
      L"\\\\.\\pipe\\zelvo-source-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const fs::path before = fs::current_path();
  fs::current_path(here);
  const std::vector<uint8_t> image = EncodeBmp(pixels_);
  std::thread sender([&] {
    const bool connected =
        ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED;
    fs::current_path(there);
    DWORD written = 0;
    if (connected) {
      WriteFile(pipe, image.data(), static_cast<DWORD>(image.size()), &written, nullptr);
      FlushFileBuffers(pipe);
    }
    CloseHandle(pipe);
  });
  const int32_t status = BitmapResize(pipeName.c_str(), L"out.bmp", 50);
  sender.join();
  fs::current_path(before);
  EXPECT_EQ(status, kDone);
  EXPECT_EQ(DecodeDestination(ReadBytes(here / "out.bmp")).bgr, Expected());
  EXPECT_TRUE(fs::is_empty(there));
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"here", "in.bmp", "there"}));
}

TEST_F(DestinationSharingTest, StreamDestinationIsRefusedBeforeAnythingIsMade) {
  WriteBytes(folder_ / "old.bmp", kOld);
  for (const wchar_t *name : {L"new.bmp:thumb", L"old.bmp:thumb", L"old.bmp::$DATA"}) {
    SCOPED_TRACE(fs::path(name).string());
    EXPECT_EQ(Resize(folder_ / "in.bmp", folder_ / name, 50), kNotWritten);
    EXPECT_EQ(ReadBytes(folder_ / "old.bmp"), kOld);
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "old.bmp"}));
  }
}

// \\.\C:\... reaches a file through the device namespace: still a file to
// replace, not a device to write into.
TEST_F(DestinationSharingTest, FileNamedThroughTheDeviceNamespaceIsReplaced) {
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(out, std::vector<uint8_t>(20000, 'o'));
  const std::wstring destination = L"\\\\.\\" + out.wstring();
  EXPECT_EQ(BitmapResize(ToPathString(folder_ / "in.bmp").c_str(), destination.c_str(), 50), kDone);
  EXPECT_EQ(DecodeDestination(ReadBytes(out)).bgr, Expected());
  EXPECT_EQ(ReadBytes(out).size(), 54u + 32u * 5u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

// Destination paths on both sides of MAX_PATH (260 with its NUL), where
// the temporary name beside them passes it first.
TEST_F(DestinationSharingTest, LongDestinationPathsAreWritten) {
  const std::wstring folder = folder_.path().wstring();
  for (const size_t length : {200, 230, 239, 250, 259, 260, 280}) {
    SCOPED_TRACE(length);
    ASSERT_LT(folder.size() + 10, length);
    const std::wstring name = std::wstring(length - folder.size() - 5, L'n') + L".bmp";
    ASSERT_LE(name.size(), 255u) << "longer than a name may be";
    const std::wstring destination = folder + L"\\" + name;
    ASSERT_EQ(destination.size(), length);
    EXPECT_EQ(BitmapResize(ToPathString(folder_ / "in.bmp").c_str(), destination.c_str(), 50),
              kDone);
    const fs::path written = L"\\\\?\\" + destination;
    EXPECT_EQ(DecodeDestination(ReadBytes(written)).bgr, Expected());
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", fs::path(name).string()}));
    fs::remove(written);
  }
}

}  // namespace
}  // namespace zelvo_test
