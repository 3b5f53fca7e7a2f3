// SPDX-License-Identifier: MIT
// A replaced file's access control on Windows: its DACL, protected or
// inheriting from its folder, is the new file's, and a file whose DACL does
// not let the caller write it is not replaced. These need a volume that
// keeps ACLs (NTFS, ReFS); elsewhere (FAT, or Wine, which keeps none) they
// are skipped.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

// Whether the volume says it keeps ACLs, as the library asks it of a file.
bool VolumeKeepsAcls(const fs::path &file) {
  const HANDLE opened = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD flags = 0;
  const bool read =
      opened != INVALID_HANDLE_VALUE &&
      GetVolumeInformationByHandleW(opened, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
  if (opened != INVALID_HANDLE_VALUE) {
    CloseHandle(opened);
  }
  return read && (flags & FILE_PERSISTENT_ACLS) != 0;
}

// Whether a protected DACL of one entry given to file reads back so.
bool DaclIsKeptAsSet(const fs::path &file);

// The file's DACL in SDDL, with its protection and inheritance flags.
std::wstring DaclOf(const fs::path &path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"(unreadable)";
  }
  wchar_t *text = nullptr;
  std::wstring dacl = L"(unconvertible)";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    dacl = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return dacl;
}

// Gives the file the DACL of sddl ("D:P(...)" protected, "D:(...)" with
// the folder's inheritable entries after its own).
bool SetDacl(const fs::path &path, const wchar_t *sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool set = GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) &&
                   GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                   SetNamedSecurityInfoW(
                       const_cast<wchar_t *>(path.c_str()), SE_FILE_OBJECT,
                       DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                                        ? PROTECTED_DACL_SECURITY_INFORMATION
                                                        : UNPROTECTED_DACL_SECURITY_INFORMATION),
                       nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(descriptor);
  return set;
}

bool DaclIsKeptAsSet(const fs::path &file) {
  if (!SetDacl(file, L"D:P(A;;FA;;;WD)")) {
    return false;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const bool kept = GetSecurityDescriptorControl(descriptor, &control, &revision) &&
                    (control & SE_DACL_PROTECTED) != 0 && dacl != nullptr && dacl->AceCount == 1;
  LocalFree(descriptor);
  return kept;
}

// The SID of the process's user, in SDDL.
std::wstring CallerSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return std::wstring();
  }
  std::vector<uint8_t> user(512);
  DWORD size = 0;
  std::wstring sid;
  wchar_t *text = nullptr;
  if (GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// The entries of a DACL in SDDL, without its flags ("D:P", "D:AI").
std::wstring EntriesOf(const std::wstring &dacl) {
  const size_t first = dacl.find(L'(');
  return first == std::wstring::npos ? std::wstring() : dacl.substr(first);
}

// A DACL set outside the inheritance model, as SetFileSecurityW, Cygwin and
// Wine (from a mode of 0600) set one: its owner and SYSTEM alone, no entry
// inherited. A replace keeps those entries and never adds the folder's
// (Everyone may read what Wine's folders give). Wine shows this one.
TEST(DestinationPrivateFile, APrivateFileStaysPrivate) {
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(20, 10)));
  const fs::path out = folder / "out.bmp";
  WriteBytes(out, kOld);
  if (!VolumeKeepsAcls(out)) {
    GTEST_SKIP() << "the volume of " << folder.path().string() << " keeps no ACLs";
  }
  const std::wstring sid = CallerSid();
  ASSERT_FALSE(sid.empty());
  const std::wstring sddl = L"D:(A;;FA;;;SY)(A;;FA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  const bool set = SetFileSecurityW(out.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
  LocalFree(descriptor);
  ASSERT_TRUE(set);
  const std::wstring before = EntriesOf(DaclOf(out));
  ASSERT_EQ(before.find(L";WD)"), std::wstring::npos) << fs::path(before).string();
  for (int replace = 0; replace < 2; ++replace) {
    ASSERT_EQ(Resize(folder / "in.bmp", out, 50), kDone);
    EXPECT_EQ(EntriesOf(DaclOf(out)), before) << fs::path(DaclOf(out)).string();
  }
}

class DestinationSecurityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(folder_ / "in.bmp", EncodeBmp(PatternPixels(200, 100)));
    // Wine says its volumes keep ACLs when asked of a folder, but neither
    // says so of a file nor keeps what a file is given.
    WriteBytes(folder_ / "probe", kOld);
    const bool kept = VolumeKeepsAcls(folder_ / "probe") && DaclIsKeptAsSet(folder_ / "probe");
    fs::remove(folder_ / "probe");
    if (!kept) {
      GTEST_SKIP() << "the volume of " << folder_.path().string() << " keeps no ACLs";
    }
  }
  TempFolder folder_;
};

// Everyone may do anything but the built-in users, who may only read; then
// the same entries inheriting the folder's too.
TEST_F(DestinationSecurityTest, ReplacedFileKeepsItsDacl) {
  for (const wchar_t *sddl :
       {L"D:P(A;;FA;;;WD)(A;;FR;;;BU)", L"D:(A;;FA;;;WD)(A;;FR;;;BU)", L"D:P(A;;FA;;;WD)"}) {
    SCOPED_TRACE(fs::path(sddl).string());
    const fs::path out = folder_ / "out.bmp";
    WriteBytes(out, kOld);
    ASSERT_TRUE(SetDacl(out, sddl));
    const std::wstring before = DaclOf(out);
    ASSERT_EQ(Resize(folder_ / "in.bmp", out, 50), kDone);
    EXPECT_EQ(ReadBytes(out).size(), 54u + 300u * 50u);
    EXPECT_EQ(DaclOf(out), before);
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
  }
}

// A new file takes what the folder gives, as any new file there does.
TEST_F(DestinationSecurityTest, NewFileTakesTheFoldersInheritance) {
  WriteBytes(folder_ / "plain.bmp", kOld);
  ASSERT_EQ(Resize(folder_ / "in.bmp", folder_ / "new.bmp", 50), kDone);
  EXPECT_EQ(DaclOf(folder_ / "new.bmp"), DaclOf(folder_ / "plain.bmp"));
}

// Everyone may read the file (and delete it, or not), nobody may write it:
// a plain overwrite would fail, and so does the call, leaving it as it was.
TEST_F(DestinationSecurityTest, FileTheCallerMayNotWriteIsNotReplaced) {
  const fs::path out = folder_ / "out.bmp";
  for (const wchar_t *sddl : {L"D:P(A;;FRSD;;;WD)", L"D:P(A;;FR;;;WD)"}) {
    SCOPED_TRACE(fs::path(sddl).string());
    WriteBytes(out, kOld);
    ASSERT_TRUE(SetDacl(out, sddl));
    EXPECT_EQ(Resize(folder_ / "in.bmp", out, 50), kNotWritten);
    ASSERT_TRUE(SetDacl(out, L"D:P(A;;FA;;;WD)"));
    EXPECT_EQ(ReadBytes(out), kOld);
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
  }
}

}  // namespace
}  // namespace zelvo_test
