// SPDX-License-Identifier: MIT
// A named source on Windows, held by the tool across the library's call:
// a refusal is explained from that very file in both forms, past MAX_PATH
// too; a source another program has open for writing is still resized and
// explained; one another program may rename is resized and its refusal
// says only what the status says; a file resized over itself still is.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

const std::string kNotABmp = "not a BMP file (it does not start with \"BM\")";
const std::string kUnread =
    "not a BMP file this library resizes (what it read cannot be read again to say why)";

std::vector<uint8_t> TextBytes() {
  const std::string text = "hello, world\n" + std::string(60, '.');
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Another program's open of path, kept for the object's life.
class OtherOpen {
 public:
  OtherOpen(const fs::path &path, DWORD access, DWORD sharing)
      : handle_(CreateFileW(path.wstring().c_str(), access, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  OtherOpen(const OtherOpen &) = delete;
  OtherOpen &operator=(const OtherOpen &) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Both forms on a good source and a refused one while another program
// holds each as given: the good one is resized, the refused one's line
// ends in says.
void CheckWhileHeld(DWORD access, DWORD sharing, const std::string &says) {
  TempFolder folder;
  fs::create_directory(folder / "out");
  WriteBytes(folder / "a.bmp", EncodeBmp(PatternPixels(8, 6)));
  WriteBytes(folder / "text.bmp", TextBytes());
  OtherOpen good(folder / "a.bmp", access, sharing);
  OtherOpen refused(folder / "text.bmp", access, sharing);
  ASSERT_TRUE(good.open() && refused.open()) << GetLastError();
  const ToolRun single = RunTool({Arg(folder / "a.bmp"), Arg(folder / "x.bmp"), "50"}, folder);
  EXPECT_EQ(single.exitCode, 0) << single.err;
  const Pixels made = DecodeDestination(ReadBytes(folder / "x.bmp"));
  EXPECT_EQ(made.bgr, ReferenceResize(PatternPixels(8, 6), 4, 3).bgr);
  const std::string line = "zelvo-resize: " + Arg(folder / "text.bmp") + ": " + says + "\n";
  const ToolRun refusal = RunTool({Arg(folder / "text.bmp"), Arg(folder / "y.bmp"), "50"}, folder);
  EXPECT_EQ(refusal.exitCode, 1);
  EXPECT_EQ(refusal.err, line);
  const ToolRun batch =
      RunTool({"-qp50", "-o", Arg(folder / "out"), Arg(folder / "a.bmp"), Arg(folder / "text.bmp")},
              folder);
  EXPECT_EQ(batch.exitCode, 1);
  EXPECT_EQ(batch.err, line + "zelvo-resize: 1 done, 0 skipped, 1 failed\n");
  EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{"a.bmp"});
}

TEST(SourcesOnWindows, ARefusalIsExplainedFromTheFileHeldInBothForms) {
  CheckWhileHeld(0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kNotABmp);
}

// The tool then shares writing too, and still holds the name.
TEST(SourcesOnWindows, ASourceAnotherProgramWritesIsResizedAndExplained) {
  CheckWhileHeld(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, kNotABmp);
}

// Holding it for DELETE, the other program may rename it at any moment:
// the tool cannot hold the name, so the library opens it alone and what
// it read is not read again.
TEST(SourcesOnWindows, ASourceAnotherProgramMayRenameIsResizedAndNotReadAgain) {
  CheckWhileHeld(GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 kUnread);
}

// The library's replace of a file named twice goes through whatever the
// tool holds; a refusal of one is explained from the file where the volume
// lets the tool hold it through the replace (POSIX renames), and by the
// status alone where it does not (FAT, shares, Wine).
TEST(SourcesOnWindows, AFileResizedOverItselfStillIs) {
  TempFolder folder;
  WriteBytes(folder / "a.bmp", EncodeBmp(PatternPixels(8, 6)));
  const ToolRun single = RunTool({Arg(folder / "a.bmp"), Arg(folder / "a.bmp"), "50"}, folder);
  EXPECT_EQ(single.exitCode, 0) << single.err;
  EXPECT_EQ(DecodeDestination(ReadBytes(folder / "a.bmp")).bgr,
            ReferenceResize(PatternPixels(8, 6), 4, 3).bgr);
  const ToolRun batch =
      RunTool({"-qp50", "--overwrite", "-o", Arg(folder / "."), Arg(folder / "a.bmp")}, folder);
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(DecodeDestination(ReadBytes(folder / "a.bmp")).width, 2);
  WriteBytes(folder / "text.bmp", TextBytes());
  const ToolRun refused =
      RunTool({Arg(folder / "text.bmp"), Arg(folder / "text.bmp"), "50"}, folder);
  EXPECT_EQ(refused.exitCode, 1);
  const std::string start = "zelvo-resize: " + Arg(folder / "text.bmp") + ": ";
  EXPECT_TRUE(refused.err == start + kNotABmp + "\n" || refused.err == start + kUnread + "\n")
      << refused.err;
  EXPECT_EQ(ReadBytes(folder / "text.bmp"), TextBytes());
}

// Held through its \\?\ form, as the library opens it.
TEST(SourcesOnWindows, ASourcePastMaxPathIsExplainedFromTheFileHeld) {
  TempFolder folder;
  const fs::path deep = folder / std::string(150, 'f') / std::string(150, 'g');
  const fs::path extended(L"\\\\?\\" + fs::path(deep).make_preferred().wstring());
  std::error_code error;
  fs::create_directories(extended, error);
  ASSERT_FALSE(error) << error.message();
  WriteBytes(extended / "text.bmp", TextBytes());
  const ToolRun run = RunTool({Arg(deep / "text.bmp"), Arg(folder / "x.bmp"), "50"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zelvo-resize: " + Arg(deep / "text.bmp") + ": " + kNotABmp + "\n");
  fs::remove(extended / "text.bmp", error);
  fs::remove(extended, error);
  fs::remove(extended.parent_path(), error);
}

}  // namespace
}  // namespace zelvo_test
