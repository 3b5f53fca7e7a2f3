// SPDX-License-Identifier: MIT
// The security kept for a replaced file, as a unit from its sources: whether
// the caller may write under a descriptor is the system's AccessCheck with
// the caller's token, and a DACL, protected or not, is given to a file.
// These run where the volume keeps no ACLs too (Wine), since the descriptors
// are made here rather than read from a file.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <sddl.h>

#include <string>

#include "windows/kept_security_windows.h"

namespace zelvo {
namespace {

// kept as ReadKeptSecurity would fill it from a file of this security.
bool KeepFromText(const wchar_t *sddl, KeptSecurity *kept) {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1,
                                                            &kept->descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorOwner(kept->descriptor, &kept->owner, &defaulted) ||
      !GetSecurityDescriptorDacl(kept->descriptor, &present, &kept->dacl, &defaulted) ||
      !GetSecurityDescriptorControl(kept->descriptor, &control, &revision)) {
    return false;
  }
  kept->control = control;
  kept->read = true;
  return true;
}

TEST(KeptSecurity, WritingIsAllowedAsTheDaclSays) {
  struct Case {
    const wchar_t *sddl;
    bool mayWrite;
  };
  // Everyone: all access, reading and deletion, reading alone; a denial of
  // writing before a grant of everything; nothing at all.
  for (const Case c :
       {Case{L"O:BAG:BAD:P(A;;FA;;;WD)", true}, Case{L"O:BAG:BAD:P(A;;FRSD;;;WD)", false},
        Case{L"O:BAG:BAD:P(A;;FR;;;WD)", false},
        Case{L"O:BAG:BAD:P(D;;FW;;;WD)(A;;FA;;;WD)", false}, Case{L"O:BAG:BAD:P", false}}) {
    SCOPED_TRACE(std::wstring(c.sddl).size());
    KeptSecurity kept;
    ASSERT_TRUE(KeepFromText(c.sddl, &kept));
    EXPECT_EQ(MayWriteUnder(kept), c.mayWrite);
  }
  // Nothing read (a volume without ACLs): nothing to refuse.
  const KeptSecurity none;
  EXPECT_TRUE(MayWriteUnder(none));
}

// Only entries the old file inherited come from the folder again: a DACL set
// outside the inheritance model (SetFileSecurityW, Cygwin, Wine: no entry
// inherited) is given whole, a private file staying private; a DACL that
// is all inheritance is what the folder gives the new file anyway.
TEST(KeptSecurity, OnlyInheritedEntriesComeFromTheFolder) {
  struct Case {
    const wchar_t *sddl;
    KeptDaclForm form;
  };
  for (const Case c : {
           Case{L"O:BAG:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)", KeptDaclForm::kAsItIs},
           Case{L"O:BAG:BAD:(A;;FA;;;SY)(A;;FA;;;BA)", KeptDaclForm::kAsItIs},
           Case{L"O:BAG:BAD:AI(A;;FA;;;SY)(A;;FA;;;BA)", KeptDaclForm::kAsItIs},
           Case{L"O:BAG:BAD:", KeptDaclForm::kAsItIs},
           Case{L"O:BAG:BAD:NO_ACCESS_CONTROL", KeptDaclForm::kAsItIs},
           Case{L"O:BAG:BAD:PAI(A;;FA;;;SY)(A;ID;FA;;;WD)", KeptDaclForm::kAsItIs},
           Case{L"O:BAG:BAD:AI(A;;FR;;;BU)(A;ID;FA;;;WD)", KeptDaclForm::kInheriting},
           Case{L"O:BAG:BAD:(A;;FR;;;BU)(A;ID;FA;;;SY)", KeptDaclForm::kInheriting},
           Case{L"O:BAG:BAD:AI(A;ID;FA;;;SY)(A;ID;0x1200a9;;;BU)", KeptDaclForm::kTheFolders},
       }) {
    SCOPED_TRACE(std::wstring(c.sddl).size());
    KeptSecurity kept;
    ASSERT_TRUE(KeepFromText(c.sddl, &kept));
    EXPECT_EQ(HowTheDaclIsKept(kept), c.form);
  }
  const KeptSecurity none;
  EXPECT_EQ(HowTheDaclIsKept(none), KeptDaclForm::kNothing);
}

// A DACL kept as it is goes protected, its entries and its auto-inherited
// bit as they were; one that inherits goes unprotected, its own entries
// alone.
TEST(KeptSecurity, TheCreationDescriptorCarriesTheOldControlBits) {
  struct Case {
    const wchar_t *sddl;
    SECURITY_DESCRIPTOR_CONTROL control;
    DWORD entries;
  };
  for (const Case c :
       {Case{L"O:BAG:BAD:(A;;FA;;;SY)(A;;FA;;;BA)", SE_DACL_PROTECTED, 2},
        Case{L"O:BAG:BAD:AI(A;;FA;;;SY)", SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED, 1},
        Case{L"O:BAG:BAD:PAI(A;;FA;;;SY)(A;ID;FR;;;BU)", SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED,
             2},
        Case{L"O:BAG:BAD:AI(A;;FR;;;BU)(A;ID;FA;;;WD)", 0, 1}}) {
    SCOPED_TRACE(std::wstring(c.sddl).size());
    KeptSecurity kept;
    ASSERT_TRUE(KeepFromText(c.sddl, &kept));
    CreationSecurity creation;
    ASSERT_TRUE(MakeCreationSecurity(kept, true, true, &creation));
    ASSERT_TRUE(creation.daclGiven);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(&creation.descriptor, &control, &revision));
    EXPECT_EQ(control & (SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED), c.control);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&creation.descriptor, &present, &dacl, &defaulted));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, c.entries);
  }
}

// A file is made with the kept owner and DACL in every form, also when
// the owner is left out (as after the system refused it).
TEST(KeptSecurity, FilesAreMadeWithTheKeptSecurity) {
  wchar_t folder[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
  const std::wstring path =
      std::wstring(folder) + L"zelvo-kept-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  for (const wchar_t *sddl :
       {L"O:BAG:BAD:P(A;;FA;;;WD)", L"O:BAG:BAD:(A;;FA;;;WD)(A;ID;FR;;;BU)",
        L"O:BAG:BAD:(A;;FA;;;WD)", L"O:BAG:BAD:AI(A;ID;FA;;;WD)", L"O:BAG:BAD:NO_ACCESS_CONTROL"}) {
    for (const bool withOwner : {true, false}) {
      SCOPED_TRACE(std::wstring(sddl).size() * 2 + withOwner);
      KeptSecurity kept;
      ASSERT_TRUE(KeepFromText(sddl, &kept));
      CreationSecurity creation;
      ASSERT_TRUE(MakeCreationSecurity(kept, withOwner, true, &creation));
      EXPECT_EQ(creation.given, withOwner || creation.form != KeptDaclForm::kTheFolders);
      SECURITY_ATTRIBUTES security{};
      security.nLength = sizeof security;
      security.lpSecurityDescriptor = &creation.descriptor;
      const HANDLE file =
          CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, creation.given ? &security : nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      // The owner BA may be refused to a caller that is no administrator.
      if (file == INVALID_HANDLE_VALUE && withOwner &&
          (GetLastError() == ERROR_INVALID_OWNER || GetLastError() == ERROR_PRIVILEGE_NOT_HELD)) {
        continue;
      }
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
      CloseHandle(file);
    }
  }
}

// Where a file system refuses to make a file with its DACL, the file is
// made without and given the DACL after, in every form.
TEST(KeptSecurity, DaclIsGivenToAFileMadeWithout) {
  wchar_t folder[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
  const std::wstring path =
      std::wstring(folder) + L"zelvo-kept-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  for (const wchar_t *sddl : {L"O:BAG:BAD:P(A;;FA;;;WD)", L"O:BAG:BAD:(A;;FA;;;WD)(A;ID;FR;;;BU)",
                              L"O:BAG:BAD:(A;;FA;;;WD)", L"O:BAG:BAD:AI(A;ID;FA;;;WD)"}) {
    SCOPED_TRACE(std::wstring(sddl).size());
    KeptSecurity kept;
    ASSERT_TRUE(KeepFromText(sddl, &kept));
    CreationSecurity creation;
    ASSERT_TRUE(MakeCreationSecurity(kept, false, false, &creation));
    EXPECT_FALSE(creation.given);
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ApplyKeptDacl(file, kept));
    CloseHandle(file);
  }
}

}  // namespace
}  // namespace zelvo
