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
  kept->daclProtected = (control & SE_DACL_PROTECTED) != 0;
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

TEST(KeptSecurity, DaclIsGivenToAFile) {
  wchar_t folder[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, folder), 0u);
  const std::wstring path =
      std::wstring(folder) + L"zelvo-kept-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  for (const wchar_t *sddl :
       {L"O:BAG:BAD:P(A;;FA;;;WD)", L"O:BAG:BAD:(A;;FA;;;WD)(A;ID;FR;;;BU)"}) {
    SCOPED_TRACE(std::wstring(sddl).size());
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    KeptSecurity kept;
    ASSERT_TRUE(KeepFromText(sddl, &kept));
    EXPECT_TRUE(ApplyKeptDacl(file, kept));
    CloseHandle(file);
  }
}

}  // namespace
}  // namespace zelvo
