// SPDX-License-Identifier: MIT
// The Windows path builder as a unit: absolute paths, their \\?\ form near
// MAX_PATH, stream names, and the temporary name made beside a destination.
#include <gtest/gtest.h>

#include <string>

#include "windows/long_path_windows.h"
#include "windows/temporary_name_windows.h"

namespace zelvo {
namespace {

const std::wstring kFolder = L"C:\\images\\";

// Fixed numbers make the name predictable: they appear in the expected strings as
// ".4242.7.abc.tmp", the last one in lower-case hexadecimal.
std::wstring TemporaryFor(const std::wstring &destination) {
  return TemporaryPathBeside(destination, 4242, 7, 0xABC);
}

// A path shorter than four characters compares unequal, so it needs no length check of its own.
bool InExtendedForm(const std::wstring &path) {
  return path.compare(0, 4, L"\\\\?\\") == 0;
}

// As a call builds it: the destination made absolute, then the name beside.
std::wstring TemporaryForAbsolute(const std::wstring &destination) {
  std::wstring absolute;
  EXPECT_TRUE(ToAbsoluteWindowsPath(destination, &absolute));
  return TemporaryFor(absolute);
}

TEST(WindowsPaths, TemporaryNameNearMaxPathIsInExtendedForm) {
  EXPECT_EQ(TemporaryForAbsolute(kFolder + L"photo.bmp"), kFolder + L".photo.bmp.4242.7.abc.tmp");

  // 250 characters in a deep folder, and in a long name that the temporary
  // name keeps only the start of.
  const std::wstring deep = kFolder + std::wstring(200, L'f') + L"\\";
  // kFolder has 10 characters, so deep has 10 + 200 + 1 = 211, and 35 letters with ".bmp" bring
  // the path to 250.
  const std::wstring deepPath = deep + std::wstring(250 - deep.size() - 4, L'p') + L".bmp";
  const std::wstring longName = kFolder + std::wstring(250 - kFolder.size() - 4, L'p') + L".bmp";
  for (const std::wstring &destination : {deepPath, longName}) {
    ASSERT_EQ(destination.size(), 250u);
    // For longName the temporary path would be only 10 + 1 + 64 + 15 = 90 characters without the
    // prefix. It still has to carry it, as the destination does.
    const std::wstring temporary = TemporaryForAbsolute(destination);
    EXPECT_TRUE(InExtendedForm(temporary)) << std::string(temporary.begin(), temporary.end());
    EXPECT_EQ(temporary.substr(4, temporary.rfind(L'\\') - 3),
              destination.substr(0, destination.rfind(L'\\') + 1));
  }
}

TEST(WindowsPaths, AbsolutePathNearMaxPathIsInExtendedForm) {
  std::wstring absolute;
  ASSERT_TRUE(ToAbsoluteWindowsPath(kFolder + L"photo.bmp", &absolute));
  EXPECT_EQ(absolute, kFolder + L"photo.bmp");
  // Resolved against the current folder.
  ASSERT_TRUE(ToAbsoluteWindowsPath(L"photo.bmp", &absolute));
  // "photo.bmp" alone has 9 characters, so a longer result shows that a folder was put before it.
  EXPECT_GT(absolute.size(), 9u);
  EXPECT_EQ(absolute.substr(1, 2), L":\\");

  // At 250 characters the path is still under MAX_PATH (260), yet the prefix is already expected.
  const std::wstring longPath = kFolder + std::wstring(250 - kFolder.size(), L'p');
  ASSERT_TRUE(ToAbsoluteWindowsPath(longPath, &absolute));
  EXPECT_EQ(absolute, L"\\\\?\\" + longPath);
  const std::wstring share = L"\\\\server\\share\\" + std::wstring(240, L's');
  ASSERT_TRUE(ToAbsoluteWindowsPath(share, &absolute));
  EXPECT_EQ(absolute, L"\\\\?\\UNC\\server\\share\\" + std::wstring(240, L's'));
  EXPECT_FALSE(ToAbsoluteWindowsPath(L"", &absolute));
}

TEST(WindowsPaths, FormsAreToldApart) {
  struct Case {
    const wchar_t *path;
    WindowsPathForm form;
  };
  // Only a letter before the colon makes a drive, so "1:photo.bmp" is relative. With a drive, the
  // separator after the colon decides between full and drive-relative.
  for (const Case c : {Case{L"C:\\images\\photo.bmp", WindowsPathForm::kFull},
                       Case{L"c:/images/photo.bmp", WindowsPathForm::kFull},
                       Case{L"\\\\server\\share\\photo.bmp", WindowsPathForm::kFull},
                       Case{L"\\\\.\\NUL", WindowsPathForm::kFull},
                       Case{L"\\\\?\\C:\\photo.bmp", WindowsPathForm::kExtended},
                       Case{L"\\photo.bmp", WindowsPathForm::kRooted},
                       Case{L"/photo.bmp", WindowsPathForm::kRooted},
                       Case{L"D:photo.bmp", WindowsPathForm::kDriveRelative},
                       Case{L"D:", WindowsPathForm::kDriveRelative},
                       Case{L"photo.bmp", WindowsPathForm::kRelative},
                       Case{L"..\\photo.bmp", WindowsPathForm::kRelative},
                       Case{L"1:photo.bmp", WindowsPathForm::kRelative}}) {
    EXPECT_EQ(FormOf(c.path), c.form) << std::wstring(c.path).size();
  }
}

// Every relative form resolved against the folder given, never the
// process's current folder, whatever form that folder is in.
TEST(WindowsPaths, RelativePathsAreResolvedInTheFolderGiven) {
  struct Case {
    const wchar_t *folder;
    const wchar_t *path;
    const wchar_t *absolute;
  };
  const Case cases[] = {
      {L"C:\\work\\here", L"photo.bmp", L"C:\\work\\here\\photo.bmp"},
      {L"C:\\work\\here\\", L"photo.bmp", L"C:\\work\\here\\photo.bmp"},
      {L"C:\\work\\here", L"..\\photo.bmp", L"C:\\work\\photo.bmp"},
      {L"C:\\work\\here", L".\\in\\..\\photo.bmp", L"C:\\work\\here\\photo.bmp"},
      {L"C:\\work\\here", L"\\photo.bmp", L"C:\\photo.bmp"},
      {L"C:\\work\\here", L"C:photo.bmp", L"C:\\work\\here\\photo.bmp"},
      {L"C:\\work\\here", L"c:photo.bmp", L"C:\\work\\here\\photo.bmp"},
      {L"C:\\work\\here", L"E:\\photo.bmp", L"E:\\photo.bmp"},
      {L"\\\\?\\C:\\work\\here", L"..\\photo.bmp", L"C:\\work\\photo.bmp"},
      {L"\\\\server\\share\\work", L"photo.bmp", L"\\\\server\\share\\work\\photo.bmp"},
      {L"\\\\server\\share\\work", L"\\photo.bmp", L"\\\\server\\share\\photo.bmp"},
      {L"\\\\?\\UNC\\server\\share\\work", L"\\photo.bmp", L"\\\\server\\share\\photo.bmp"},
      {L"", L"C:\\images\\photo.bmp", L"C:\\images\\photo.bmp"},
      // A volume mounted without a letter has only its \\?\ form: paths in
      // it stay absolute there, and ".." stops at its root.
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\work", L"photo.bmp",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\work\\photo.bmp"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\work\\", L"in/./a/../photo.bmp",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\work\\in\\photo.bmp"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\work", L"..\\..\\photo.bmp",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\photo.bmp"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\work", L"\\photo.bmp",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\photo.bmp"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}", L"photo.bmp",
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\photo.bmp"},
      {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\work", L"E:\\photo.bmp",
       L"E:\\photo.bmp"},
      {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy1\\work", L"photo.bmp",
       L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy1\\work\\photo.bmp"},
  };
  for (const Case &c : cases) {
    // A failure is traced by a number: 1209 is a folder of 12 characters and a path of 9.
    SCOPED_TRACE(std::wstring(c.folder).size() * 100 + std::wstring(c.path).size());
    std::wstring absolute;
    ASSERT_TRUE(ToAbsoluteWindowsPathIn(c.path, c.folder, &absolute));
    EXPECT_EQ(absolute, c.absolute);
  }
  std::wstring absolute;
  // An empty folder is refused only where the path needs one; the full path in the table above
  // resolves without it.
  EXPECT_FALSE(ToAbsoluteWindowsPathIn(L"photo.bmp", L"", &absolute));
  EXPECT_FALSE(ToAbsoluteWindowsPathIn(L"\\photo.bmp", L"", &absolute));
  // Another drive's own current folder is the system's to know.
  ASSERT_TRUE(ToAbsoluteWindowsPathIn(L"E:photo.bmp", L"C:\\work\\here", &absolute));
  EXPECT_EQ(absolute.substr(0, 3), L"E:\\");
  // The last 10 characters are "\photo.bmp"; what stands between them and the drive depends on the
  // machine.
  EXPECT_EQ(absolute.substr(absolute.size() - 10), L"\\photo.bmp");
  // A device's name is the device, in any folder.
  ASSERT_TRUE(ToAbsoluteWindowsPathIn(L"NUL", L"C:\\work\\here", &absolute));
  EXPECT_TRUE(NamesDevice(absolute));
}

TEST(WindowsPaths, TemporaryNameIsCutBeforeASurrogatePair) {
  // 70 characters: 63 letters, U+1F600 (two units), then "xx.bmp".
  const std::wstring name = std::wstring(63, L'a') + L"\xD83D\xDE00" + L"xx.bmp";
  // The name is cut to 64 units. Here the 64th is the first half of the pair, so the cut moves
  // back to 63 letters instead of leaving half a character.
  const std::wstring kept = TemporaryFor(kFolder + name).substr(kFolder.size());
  EXPECT_EQ(kept, L"." + std::wstring(63, L'a') + L".4242.7.abc.tmp");

  // A pair that ends at the cut is kept whole.
  const std::wstring whole = std::wstring(62, L'a') + L"\xD83D\xDE00" + L"xx.bmp";
  // 62 letters and the two units of the pair fill the 64 exactly.
  EXPECT_EQ(TemporaryFor(kFolder + whole).substr(kFolder.size()),
            L"." + std::wstring(62, L'a') + L"\xD83D\xDE00" + L".4242.7.abc.tmp");
}

TEST(WindowsPaths, StreamNamesAreRecognised) {
  struct Case {
    const wchar_t *path;
    bool stream;
  };
  for (const Case c :
       {Case{L"C:\\images\\photo.bmp:thumb", true}, Case{L"C:\\images\\photo.bmp::$DATA", true},
        Case{L"\\\\?\\C:\\images\\photo.bmp:thumb", true}, Case{L"C:\\images\\photo.bmp", false},
        Case{L"\\\\?\\C:\\photo.bmp", false},
        Case{L"\\\\?\\UNC\\server\\share\\photo.bmp", false}}) {
    EXPECT_EQ(NamesDataStream(c.path), c.stream) << std::wstring(c.path).size();
  }
}

TEST(WindowsPaths, DevicesAreToldFromFilesInTheDeviceNamespace) {
  EXPECT_TRUE(NamesDevice(L"\\\\.\\NUL"));
  EXPECT_TRUE(NamesDevice(L"\\\\.\\COM1"));
  EXPECT_TRUE(NamesDevice(L"\\\\.\\pipe\\images"));
  EXPECT_TRUE(NamesDevice(L"\\\\.\\PIPE\\images"));
  EXPECT_FALSE(NamesDevice(L"\\\\.\\C:\\images\\photo.bmp"));
  EXPECT_FALSE(NamesDevice(L"C:\\images\\NUL.bmp"));
  // As GetFullPathNameW gives a reserved name.
  std::wstring absolute;
  ASSERT_TRUE(ToAbsoluteWindowsPath(L"NUL", &absolute));
  EXPECT_TRUE(NamesDevice(absolute));
}

}  // namespace
}  // namespace zelvo
