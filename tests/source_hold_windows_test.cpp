// SPDX-License-Identifier: MIT
// The tool's hold on a source on Windows, as a unit: while it holds the
// file, the name the library opens cannot be given to another file, the
// library's own open still works, and a refusal's bytes come through the
// handle held.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "source_file.h"
#include "tool_messages.h"

namespace zelvo_tool {
namespace {

const char kNotABitmap[] = "GIF89a: an image, but not of the kind the library resizes, 64 bytes";

// A folder of its own in the temporary folder, with a few files, removed
// at the end.
class HeldSource : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temporary[MAX_PATH + 1] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temporary), 0u);
    folder_ = std::wstring(temporary) + L"zelvo-held-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount64());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    Write(L"a.bmp", kNotABitmap);
    Write(L"other.bmp", "BM another file's bytes");
  }

  void TearDown() override {
    for (const wchar_t *name : {L"a.bmp", L"other.bmp", L"moved.bmp"}) {
      DeleteFileW(Path(name).c_str());
    }
    RemoveDirectoryW(folder_.c_str());
  }

  std::wstring Path(const wchar_t *name) const { return folder_ + L"\\" + name; }

  std::string Name(const wchar_t *name) const {
    const std::wstring wide = Path(name);
    std::string text(wide.size() * 3, '\0');
    text.resize(static_cast<size_t>(
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0],
                            static_cast<int>(text.size()), nullptr, nullptr)));
    return text;
  }

  void Write(const wchar_t *name, const std::string &bytes) {
    const HANDLE file = CreateFileW(Path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
  }

  // What the library's open of a source asks for.
  bool LibraryOpens(const wchar_t *name) const {
    const HANDLE file = CreateFileW(Path(name).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return false;
    }
    CloseHandle(file);
    return true;
  }

  // Every way another program could give the name to another file, or
  // change the bytes: each refused while the tool holds it.
  void ExpectNameHeld() {
    EXPECT_FALSE(MoveFileExW(Path(L"a.bmp").c_str(), Path(L"moved.bmp").c_str(), 0));
    EXPECT_FALSE(
        MoveFileExW(Path(L"other.bmp").c_str(), Path(L"a.bmp").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileW(Path(L"a.bmp").c_str()));
    const HANDLE renamer = CreateFileW(Path(L"a.bmp").c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(renamer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (renamer != INVALID_HANDLE_VALUE) {
      CloseHandle(renamer);
    }
  }

  std::wstring folder_;
};

// A refused source's line is made from the bytes and the length of the
// file held, not from a name.
void ExpectTold(const SourceFile &file, const std::string &bytes) {
  Failure failure{};
  failure.sourceFile = "not to be read";
  file.TellRefusalSource(&failure);
  EXPECT_FALSE(failure.sourceUnread);
  EXPECT_EQ(failure.sourceFile, "");
  EXPECT_EQ(failure.sourceStart, bytes.substr(0, 54));
  EXPECT_TRUE(failure.sourceLengthKnown);
  EXPECT_EQ(failure.sourceLength, bytes.size());
}

TEST_F(HeldSource, ItsNameCannotBeGivenToAnotherFileWhileHeld) {
  SourceFile file;
  ASSERT_EQ(file.OpenNamed(Name(L"a.bmp")), SourceKind::kFile);
  EXPECT_EQ(file.LibraryName(), Name(L"a.bmp"));
  ExpectNameHeld();
  // Nor can its bytes change under the library.
  const HANDLE writer = CreateFileW(Path(L"a.bmp").c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) {
    CloseHandle(writer);
  }
  EXPECT_TRUE(LibraryOpens(L"a.bmp"));
  // Another destination leaves the hold as it was; a device's is not
  // opened to find out.
  file.LetReplaceThrough(Name(L"other.bmp"));
  file.LetReplaceThrough("NUL");
  ExpectNameHeld();
  ExpectTold(file, kNotABitmap);
  file.Close();
  EXPECT_TRUE(MoveFileExW(Path(L"a.bmp").c_str(), Path(L"moved.bmp").c_str(), 0));
}

TEST_F(HeldSource, AFileAnotherProgramWritesIsHeldSharingWriting) {
  const HANDLE writer =
      CreateFileW(Path(L"a.bmp").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  SourceFile file;
  ASSERT_EQ(file.OpenNamed(Name(L"a.bmp")), SourceKind::kFile);
  ExpectNameHeld();
  EXPECT_TRUE(LibraryOpens(L"a.bmp"));
  ExpectTold(file, kNotABitmap);
  file.Close();
  CloseHandle(writer);
}

// One that another program holds with DELETE access cannot be held; the
// library is handed the name as before, and a refusal says only what the
// status says.
TEST_F(HeldSource, AFileAnotherProgramMayRenameIsNotHeldAndNotReadAgain) {
  const HANDLE renamer = CreateFileW(Path(L"a.bmp").c_str(), DELETE | GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(renamer, INVALID_HANDLE_VALUE);
  SourceFile file;
  ASSERT_EQ(file.OpenNamed(Name(L"a.bmp")), SourceKind::kFile);
  EXPECT_EQ(file.LibraryName(), Name(L"a.bmp"));
  EXPECT_TRUE(LibraryOpens(L"a.bmp"));
  Failure failure{};
  file.TellRefusalSource(&failure);
  EXPECT_TRUE(failure.sourceUnread);
  EXPECT_EQ(failure.sourceFile, "");
  CloseHandle(renamer);
}

// A file resized over itself: the library's replace (an open with DELETE
// access, then a rename over the old file) goes through.
TEST_F(HeldSource, TheCallMayReplaceASourceThatIsItsOwnDestination) {
  SourceFile file;
  ASSERT_EQ(file.OpenNamed(Name(L"a.bmp")), SourceKind::kFile);
  file.LetReplaceThrough(Name(L"a.bmp"));
  const HANDLE replaced = CreateFileW(Path(L"a.bmp").c_str(),
                                      FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(replaced, INVALID_HANDLE_VALUE);
  if (replaced != INVALID_HANDLE_VALUE) {
    CloseHandle(replaced);
  }
  EXPECT_TRUE(LibraryOpens(L"a.bmp"));
  // Until the replace, a refusal is still told from the file held, where
  // it is still held.
  Failure before{};
  file.TellRefusalSource(&before);
  if (!before.sourceUnread) {
    EXPECT_EQ(before.sourceStart, std::string(kNotABitmap));
  }
  // A plain rename over a file that is open fails on Windows whatever it
  // shares (the library asks for POSIX semantics first); where one goes
  // through, the name leads to another file, and nothing is told from the
  // old one.
  if (MoveFileExW(Path(L"other.bmp").c_str(), Path(L"a.bmp").c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Failure after{};
    file.TellRefusalSource(&after);
    EXPECT_TRUE(after.sourceUnread);
  }
}

TEST_F(HeldSource, FoldersAndDevicesAreNotOpened) {
  SourceFile file;
  EXPECT_EQ(file.OpenNamed(Name(L"")), SourceKind::kFolder);
  EXPECT_EQ(file.OpenNamed("NUL"), SourceKind::kOther);
  Failure failure{};
  file.TellRefusalSource(&failure);
  EXPECT_TRUE(failure.sourceUnread);
}

}  // namespace
}  // namespace zelvo_tool
