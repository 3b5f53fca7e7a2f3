// SPDX-License-Identifier: MIT
// The Windows destination's rules as units, built on every system: which
// errors are waited out, which rename forms are given up or tried again
// plainly, which device names are ports opened alone, and which reparse
// points stand for another name.
#include <gtest/gtest.h>

#include <string>

#include "windows/destination_rules_windows.h"
#include "windows/reparse_tags_windows.h"

namespace zelvo {
namespace {

TEST(WindowsRules, ErrorsAreSortedByWhatTheyMean) {
  struct Case {
    unsigned long error;
    bool held;
    bool renameBlocked;
    bool formUnsupported;
    bool triesPlain;
  };
  // The numbers are winerror.h's, written out as the documentation gives
  // them.
  const Case cases[] = {
      {32, true, true, false, false},     // ERROR_SHARING_VIOLATION
      {33, true, true, false, false},     // ERROR_LOCK_VIOLATION
      {303, true, true, false, false},    // ERROR_DELETE_PENDING
      {5, false, true, false, true},      // ERROR_ACCESS_DENIED
      {87, false, false, true, true},     // ERROR_INVALID_PARAMETER
      {50, false, false, true, true},     // ERROR_NOT_SUPPORTED
      {1, false, false, true, true},      // ERROR_INVALID_FUNCTION
      {124, false, false, true, true},    // ERROR_INVALID_LEVEL
      {120, false, false, true, true},    // ERROR_CALL_NOT_IMPLEMENTED
      {2, false, false, false, false},    // ERROR_FILE_NOT_FOUND
      {3, false, false, false, false},    // ERROR_PATH_NOT_FOUND
      {112, false, false, false, false},  // ERROR_DISK_FULL
      {17, false, false, false, false},   // ERROR_NOT_SAME_DEVICE
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(IsHeldByAnother(c.error), c.held);
    EXPECT_EQ(IsRenameBlockedByAnother(c.error), c.renameBlocked);
    EXPECT_EQ(IsRenameFormUnsupported(c.error), c.formUnsupported);
    EXPECT_EQ(PosixRenameFailureTriesPlain(c.error), c.triesPlain);
  }
}

TEST(WindowsRules, OnlyAnOwnerRefusalDropsTheOwner) {
  EXPECT_TRUE(IsOwnerRefused(1307));  // ERROR_INVALID_OWNER
  EXPECT_TRUE(IsOwnerRefused(1314));  // ERROR_PRIVILEGE_NOT_HELD
  EXPECT_FALSE(IsOwnerRefused(5));    // ERROR_ACCESS_DENIED: the folder's
  EXPECT_FALSE(IsOwnerRefused(112));  // ERROR_DISK_FULL
}

TEST(WindowsRules, CommunicationsPortsAreToldFromOtherDevices) {
  for (const wchar_t *port : {L"COM1", L"com2", L"Com10", L"COM255", L"LPT1", L"lpt3"}) {
    EXPECT_TRUE(IsCommunicationsPortName(port)) << std::wstring(port).size();
  }
  for (const wchar_t *other : {L"COM", L"LPT", L"COMX", L"COM1.txt", L"COM1:", L"CON", L"NUL",
                               L"AUX", L"PRN", L"CONOUT$", L"pipe\\COM1", L"XCOM1", L""}) {
    EXPECT_FALSE(IsCommunicationsPortName(other)) << std::wstring(other).size();
  }
}

TEST(WindowsRules, NameSurrogatesAreTheLinkTags) {
  struct Case {
    uint32_t tag;
    bool surrogate;
  };
  const Case cases[] = {
      {kReparseTagSymlink, true},     // a symbolic link
      {kReparseTagMountPoint, true},  // a junction or a mount point
      {0xA000001Du, true},            // IO_REPARSE_TAG_LX_SYMLINK
      {0x9000701Au, false},           // IO_REPARSE_TAG_CLOUD_A (OneDrive Files On-Demand)
      {0x9000001Au, false},           // IO_REPARSE_TAG_CLOUD
      {0x80000013u, false},           // IO_REPARSE_TAG_DEDUP
      {0x8000001Bu, false},           // IO_REPARSE_TAG_APPEXECLINK
      {0x80000017u, false},           // IO_REPARSE_TAG_WOF
      {0x00000000u, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsNameSurrogateTag(c.tag), c.surrogate) << std::hex << c.tag;
  }
}

}  // namespace
}  // namespace zelvo
