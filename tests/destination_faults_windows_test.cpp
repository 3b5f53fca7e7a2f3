// SPDX-License-Identifier: MIT
// Destination behaviour particular to Windows: file attributes, a file held
// open without sharing, drive-relative paths, devices, and symbolic links.
#include <gtest/gtest.h>

#include <algorithm>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

DWORD AttributesOf(const fs::path &path) {
  return GetFileAttributesW(path.c_str());
}

class DestinationFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 200 x 100 at 50%: a 15054-byte destination.
    WriteBytes(folder_ / "in.bmp", EncodeBmp(PatternPixels(200, 100)));
  }
  TempFolder folder_;
};

TEST_F(DestinationFaultsTest, ReadOnlyDestinationIsNotReplaced) {
  const fs::path locked = folder_ / "locked.bmp";
  WriteBytes(locked, kOld);
  ASSERT_NE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(Resize(folder_ / "in.bmp", locked, 50), kNotWritten);
  EXPECT_EQ(ReadBytes(locked), kOld);
  EXPECT_NE(AttributesOf(locked) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "locked.bmp"}));
  SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(DestinationFaultsTest, DestinationHeldWithoutSharingIsNotReplaced) {
  const fs::path held = folder_ / "held.bmp";
  WriteBytes(held, kOld);
  const HANDLE handle = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  const int32_t status = Resize(folder_ / "in.bmp", held, 50);
  CloseHandle(handle);
  EXPECT_EQ(status, kNotWritten);
  EXPECT_EQ(ReadBytes(held), kOld);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"held.bmp", "in.bmp"}));
}

TEST_F(DestinationFaultsTest, ReplacedFileKeepsItsAttributes) {
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(out, kOld);
  ASSERT_NE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), 0);
  ASSERT_EQ(Resize(folder_ / "in.bmp", out, 50), kDone);
  EXPECT_EQ(ReadBytes(out).size(), 54u + 300u * 50u);
  EXPECT_NE(AttributesOf(out) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

// The new image is new content: backups that copy only files marked for
// archiving must see it, whether it replaced a file that was not marked or
// made a new one. What else the old file said (hidden) is kept.
TEST_F(DestinationFaultsTest, NewImageIsMarkedForArchiving) {
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(out, kOld);
  ASSERT_NE(SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_HIDDEN), 0);
  ASSERT_EQ(Resize(folder_ / "in.bmp", out, 50), kDone);
  EXPECT_NE(AttributesOf(out) & FILE_ATTRIBUTE_ARCHIVE, 0u);
  EXPECT_NE(AttributesOf(out) & FILE_ATTRIBUTE_HIDDEN, 0u);
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "new.bmp", 50), kDone);
  EXPECT_NE(AttributesOf(folder_ / "new.bmp") & FILE_ATTRIBUTE_ARCHIVE, 0u);
  EXPECT_EQ(AttributesOf(folder_ / "new.bmp") & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Named in another case, or by its 8.3 alias where the file system makes
// one, the existing file is replaced under its own name.
TEST_F(DestinationFaultsTest, ReplacedFileKeepsItsNameAsSpelled) {
  const fs::path out = folder_ / "Holiday Photograph.bmp";
  WriteBytes(out, kOld);
  std::vector<fs::path> spellings = {folder_ / "HOLIDAY PHOTOGRAPH.BMP",
                                     folder_ / "holiday photograph.bmp"};
  std::wstring alias(32768, L'\0');
  alias.resize(GetShortPathNameW(out.c_str(), &alias[0], static_cast<DWORD>(alias.size())));
  if (!alias.empty() && fs::path(alias).filename() != out.filename()) {
    spellings.push_back(alias);
  }
  for (const fs::path &spelling : spellings) {
    SCOPED_TRACE(spelling.string());
    WriteBytes(out, kOld);
    ASSERT_EQ(Resize(folder_ / "in.bmp", spelling, 50), kDone);
    EXPECT_EQ(ReadBytes(out).size(), 54u + 300u * 50u);
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"Holiday Photograph.bmp", "in.bmp"}));
  }
}

// A long name named by its 8.3 alias: the alias path is short, the name it
// is spelled back to reaches MAX_PATH, so that spelling must be in the
// extended-length form; otherwise (on Windows without long paths enabled)
// it does not open, and the file would be renamed to its alias.
TEST_F(DestinationFaultsTest, LongNameGivenByItsAliasKeepsItsName) {
  fs::path base = folder_.path();
  const std::wstring folder = L"\\\\?\\" + base.make_preferred().wstring();
  // 275 characters in all, in a name of at most 255.
  const size_t stem = std::min<size_t>(251, 270 - std::min<size_t>(folder.size() - 4, 200));
  const std::wstring name = std::wstring(stem, L'h') + L".bmp";
  const fs::path out = folder + L"\\" + name;
  WriteBytes(out, kOld);
  std::wstring alias(32768, L'\0');
  alias.resize(GetShortPathNameW(out.c_str(), &alias[0], static_cast<DWORD>(alias.size())));
  if (alias.empty() || fs::path(alias).filename() == out.filename()) {
    GTEST_SKIP() << "no 8.3 alias on this file system";
  }
  const fs::path spelling = folder_ / fs::path(alias).filename();
  ASSERT_LT(spelling.wstring().size() + 48, static_cast<size_t>(MAX_PATH));
  ASSERT_EQ(Resize(folder_ / "in.bmp", spelling, 50), kDone);
  EXPECT_EQ(ReadBytes(out).size(), 54u + 300u * 50u);
  EXPECT_EQ(folder_.Names(),
            (std::vector<std::string>{std::string(name.begin(), name.end()), "in.bmp"}));
}

TEST_F(DestinationFaultsTest, DriveRelativeDestination) {
  // "D:out.bmp" names out.bmp in the current folder of drive D:.
  const std::wstring folder = folder_.path().wstring();
  ASSERT_GE(folder.size(), 2u);
  ASSERT_EQ(folder[1], L':');
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  const std::wstring destination = folder.substr(0, 2) + L"drive-relative.bmp";
  const int32_t status =
      BitmapResize(ToPathString(folder_ / "in.bmp").c_str(), destination.c_str(), 50);
  fs::current_path(before);
  EXPECT_EQ(status, kDone);
  EXPECT_EQ(ReadBytes(folder_ / "drive-relative.bmp").size(), 54u + 300u * 50u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"drive-relative.bmp", "in.bmp"}));
}

TEST_F(DestinationFaultsTest, DeviceIsWrittenInPlace) {
  EXPECT_EQ(Resize(folder_ / "in.bmp", L"NUL", 50), kDone);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp"}));
}

TEST_F(DestinationFaultsTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  fs::create_directory(folder_ / "real");
  WriteBytes(folder_ / "real" / "target.bmp", kOld);
  std::error_code error;
  fs::create_symlink(folder_ / "real" / "target.bmp", folder_ / "link.bmp", error);
  if (error) {
    // Creating links needs a privilege many Windows accounts lack.
    GTEST_SKIP() << "cannot create a symbolic link: " << error.message();
  }
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "link.bmp", 50), kDone);
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.bmp"));
  EXPECT_EQ(ReadBytes(folder_ / "real" / "target.bmp").size(), 54u + 300u * 50u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "link.bmp", "real"}));
}

// A link to a file not there yet is followed as the system follows it
// when a file is created through it: the file is made where it points.
TEST_F(DestinationFaultsTest, DanglingSymbolicLinkIsFollowed) {
  fs::create_directory(folder_ / "real");
  std::error_code error;
  fs::create_symlink(folder_ / "real" / "target.bmp", folder_ / "link.bmp", error);
  if (error) {
    GTEST_SKIP() << "cannot create a symbolic link: " << error.message();
  }
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "link.bmp", 50), kDone);
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.bmp"));
  EXPECT_EQ(ReadBytes(folder_ / "real" / "target.bmp").size(), 54u + 300u * 50u);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "link.bmp", "real"}));
}

}  // namespace
}  // namespace zelvo_test
