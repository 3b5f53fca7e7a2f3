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

#include "windows/system_path_windows.h"

namespace zelvo_tool {
namespace {

// Checks that ToSystemPath makes the tool's UTF-8 names absolute wide paths, adds the extended
// prefix to long ones and refuses bad names with a reason, and that JoinSystemPath puts in one
// separator. CurrentFolder gives the folder a relative name should land in; it cuts its buffer to
// the length GetCurrentDirectoryW returns, which leaves out the ending null.
std::wstring CurrentFolder() {
  std::wstring folder(32768, L'\0');
  folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), &folder[0]));
  return folder;
}

TEST(ToolOnWindows, ToolPathsPastMaxPathTakeTheExtendedForm) {
  // 301 characters together, past MAX_PATH (260), while each name alone stays under the usual 255
  // for one component.
  const std::string folder = std::string(150, 'f') + "\\" + std::string(150, 'g');
  struct Case {
    std::string path;
    std::wstring expected;
  };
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
  // 0xE9 starts a three-byte UTF-8 sequence, but a full stop follows it, so decoding must fail.
  EXPECT_FALSE(ToSystemPath("caf\xE9.bmp", &systemPath, &why));
  EXPECT_EQ(why, "the name is not valid UTF-8");
  EXPECT_FALSE(ToSystemPath("", &systemPath, &why));
  EXPECT_EQ(why, "the name is empty");
}

// The first folder already ends in a separator and gets no second one; the other gets one.
TEST(ToolOnWindows, ANameJoinsAFolderWithOneSeparator) {
  EXPECT_EQ(JoinSystemPath(L"C:\\", L"*"), L"C:\\*");
  EXPECT_EQ(JoinSystemPath(L"\\\\?\\C:\\photos", L"*"), L"\\\\?\\C:\\photos\\*");
}

}  // namespace
}  // namespace zelvo_tool
