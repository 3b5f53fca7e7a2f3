// SPDX-License-Identifier: MIT
// The Windows tool's own path form as a unit, built from its sources: the
// paths the tool's own calls give the system.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "batch_guards.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {
namespace {

// Gives ToSystemPath, KindOfPath and JoinSystemPath short, long, malformed and device names and
// compares the answers with expected values. Only the bare relative name is compared with a path
// built at run time, from the process's current folder. The test of kinds needs real entries on
// disk, so it makes nested folders and a file under the temporary folder, asks about them, then
// takes them down again.
std::wstring CurrentFolder() {
  std::wstring folder(32768, L'\0');
  // On success the call returns the length without the terminator, so the resize trims the buffer
  // to exactly the path.
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]));
  return folder;
}

TEST(ToolOnWindows, ToolPathsPastMaxPathTakeTheExtendedForm) {
  // Two names of 150, since a single name may not pass 255 characters: 150 + 1 + 150 = 301 is past
  // MAX_PATH (260) by itself.
  const std::string folder = std::string(150, 'f') + "\\" + std::string(150, 'g');
  struct Case {
    std::string path;
    std::wstring expected;
  };
  // Forward slashes must come out as backslashes, because the system doesn't convert them behind
  // \\?\. A path already in that form comes back unchanged.
  const Case cases[] = {
      {"C:\\photos\\a.bmp", L"C:\\photos\\a.bmp"},
      {"C:\\" + folder + "\\a.bmp",
       L"\\\\?\\C:\\" + std::wstring(folder.begin(), folder.end()) + L"\\a.bmp"},
      {"C:/" + std::string(150, 'f') + "/" + std::string(150, 'g') + "/a.bmp",
       L"\\\\?\\C:\\" + std::wstring(folder.begin(), folder.end()) + L"\\a.bmp"},
      {"\\\\server\\share\\" + folder,
       L"\\\\?\\UNC\\server\\share\\" + std::wstring(folder.begin(), folder.end())},
      {"\\\\?\\C:\\a.bmp", L"\\\\?\\C:\\a.bmp"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    std::wstring systemPath;
    std::string why;
    ASSERT_TRUE(ToSystemPath(c.path, &systemPath, &why)) << why;
    EXPECT_EQ(systemPath, c.expected);
  }
  std::wstring relative;
  std::string why;
  ASSERT_TRUE(ToSystemPath("a.bmp", &relative, &why)) << why;
  EXPECT_EQ(relative, JoinSystemPath(CurrentFolder(), L"a.bmp"));
}

TEST(ToolOnWindows, NamesTheSystemCannotTakeAreRefusedWithTheReason) {
  std::wstring systemPath;
  std::string why;
  // In UTF-8 the byte E9 opens a three-byte sequence, and the "." after it can't continue one.
  EXPECT_FALSE(ToSystemPath("caf\xE9.bmp", &systemPath, &why));
  EXPECT_EQ(why, "the name is not valid UTF-8");
  EXPECT_FALSE(ToSystemPath("", &systemPath, &why));
  EXPECT_EQ(why, "the name is empty");
}

std::string Utf8(const std::wstring &wide) {
  // One UTF-16 unit needs at most three bytes of UTF-8; a surrogate pair needs four for its two
  // units.
  std::string text(wide.size() * 3, '\0');
  text.resize(static_cast<size_t>(
      WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0],
                          static_cast<int>(text.size()), nullptr, nullptr)));
  return text;
}

// What a name leads to, through the library's path builder: past MAX_PATH
// too, and a name that is not UTF-8 is one that cannot be looked at (no
// exception, as std::filesystem's conversion throws there).
TEST(ToolOnWindows, WhatANameLeadsToIsToldAtAnyLength) {
  wchar_t temporary[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temporary), 0u);
  // GetTempPathW ends its answer with a backslash, so the name follows directly. The process id
  // keeps runs at the same time apart.
  const std::wstring top =
      std::wstring(temporary) + L"zelvo-kinds-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring deep = top + L"\\" + std::wstring(150, L'f') + L"\\" + std::wstring(150, L'g');
  // CreateDirectoryW makes one level a call, so parents come first.
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + top).c_str(), nullptr));
  ASSERT_TRUE(
      CreateDirectoryW((L"\\\\?\\" + top + L"\\" + std::wstring(150, L'f')).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
  const std::wstring file = deep + L"\\a.bmp";
  const HANDLE made = CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  // The handle shares nothing, so it is closed before the file is looked at.
  CloseHandle(made);
  struct Case {
    std::string path;
    PathKind kind;
  };
  const Case cases[] = {
      {Utf8(file), PathKind::kFile},
      {Utf8(deep), PathKind::kFolder},
      {Utf8(deep + L"\\b.bmp"), PathKind::kNothing},
      {Utf8(top + L"\\absent\\b.bmp"), PathKind::kNothing},
      {"NUL", PathKind::kOther},
      {"caf\xE9.bmp", PathKind::kUnknown},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.size());
    EXPECT_EQ(KindOfPath(c.path), c.kind);
  }
  EXPECT_TRUE(IsSomethingOtherThanAFile("NUL"));
  EXPECT_FALSE(IsSomethingOtherThanAFile(Utf8(file)));
  // Deepest first: RemoveDirectoryW takes only an empty folder.
  DeleteFileW((L"\\\\?\\" + file).c_str());
  RemoveDirectoryW((L"\\\\?\\" + deep).c_str());
  RemoveDirectoryW((L"\\\\?\\" + top + L"\\" + std::wstring(150, L'f')).c_str());
  RemoveDirectoryW((L"\\\\?\\" + top).c_str());
}

TEST(ToolOnWindows, ANameJoinsAFolderWithOneSeparator) {
  EXPECT_EQ(JoinSystemPath(L"C:\\", L"*"), L"C:\\*");
  EXPECT_EQ(JoinSystemPath(L"\\\\?\\C:\\photos", L"*"), L"\\\\?\\C:\\photos\\*");
}

}  // namespace
}  // namespace zelvo_tool
