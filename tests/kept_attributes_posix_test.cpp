// SPDX-License-Identifier: MIT
// A replaced file's owner, group, mode, user.* attributes and ACL: kept on
// the new file, or the old file stays as it was and nothing is left.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "child_process_posix.h"
#include "fault_child_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

// Test users and groups; none needs to exist in the password file.
constexpr uid_t kCaller = 7000;
// The shared group is not the caller's primary group; the caller gets it only as a supplementary
// one.
constexpr gid_t kCallersGroup = 6000;
constexpr uid_t kOwner = 8000;
constexpr gid_t kSharedGroup = 5000;

// The braces make the redirection cover every command of a list joined with &&, not just the last.
bool Shell(const std::string &command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// Any failure reads as "(none)", whether the attribute is absent or its value is longer than the
// buffer.
std::string Attribute(const fs::path &path, const char *name) {
  char value[4096];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

struct Kept {
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string note;
  std::string acl;
  bool operator==(const Kept &other) const {
    return owner == other.owner && group == other.group && mode == other.mode &&
           note == other.note && acl == other.acl;
  }
};

// GoogleTest prints a mismatch through this. The ACL is binary, so only its size appears: two
// different ACLs of equal size look the same here, and a missing one shows as 6 bytes, the length
// of "(none)".
std::ostream &operator<<(std::ostream &out, const Kept &kept) {
  return out << kept.owner << ":" << kept.group << " " << std::oct << kept.mode << std::dec
             << " user.note=" << kept.note << " ACL of " << kept.acl.size() << " bytes";
}

Kept KeptOf(const fs::path &path) {
  // Zeroed first, so a path that stat cannot reach gives owner, group and mode 0 rather than stray
  // values. The mask below drops the file type and keeps the permission, set-id and sticky bits.
  struct stat info {};
  stat(path.c_str(), &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777, Attribute(path, "user.note"),
          Attribute(path, "system.posix_acl_access")};
}

class KeptAttributesTest : public ::testing::Test {
 protected:
  // A skip here also keeps the test body from running. The tests need root both to give files to
  // other owners and to switch to another user.
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root to make files of other users";
    }
    if (!Shell("command -v setfattr && command -v setfacl")) {
      GTEST_SKIP() << "needs setfattr and setfacl (the attr and acl packages)";
    }
    WriteBytes(folder_ / "in.bmp", EncodeBmp(PatternPixels(200, 100)));
    ASSERT_EQ(chmod((folder_ / "in.bmp").c_str(), 0644), 0);
    // The unprivileged caller of the second test must be able to read in.bmp and to create and
    // rename files in this folder.
    ASSERT_EQ(chmod(folder_.path().c_str(), 0777), 0);
    // The reference goes to a folder of its own, because the tests compare the names in folder_
    // and expect no extra file there.
    ASSERT_EQ(Resize(folder_ / "in.bmp", reference_ / "half.bmp", 50), kDone);
    half_ = ReadBytes(reference_ / "half.bmp");
  }

  // out.bmp of another user and group, with a user attribute; with an ACL
  // when acl, whose mask gives the group what the mode's group bits say.
  bool MakeOld(mode_t mode, gid_t group, bool acl) {
    WriteBytes(out_, kOld);
    const std::string name = "'" + out_.string() + "'";
    // Once a file has an ACL, the group bits of its mode show the mask. For 0640 the group bit 040
    // is set, so the mask is "r" and the mode still reads 0640. Any failing step gives false,
    // which the tests take as a file system without support.
    return chown(out_.c_str(), kOwner, group) == 0 && chmod(out_.c_str(), mode) == 0 &&
           Shell("setfattr -n user.note -v kept " + name) &&
           (!acl || Shell("setfacl -m u:nobody:r,m::" + std::string((mode & 040) ? "r" : "-") +
                          " " + name));
  }

  // out_ is built from folder_, so folder_ has to be declared before it.
  TempFolder folder_;
  TempFolder reference_;
  std::vector<uint8_t> half_;
  const fs::path out_ = folder_ / "out.bmp";
};

#if defined(ZELVO_FILE_FAULTS_LIBRARY)
TEST_F(KeptAttributesTest, WhatCannotBeReadOrAppliedLeavesTheOldFile) {
  const struct {
    const char *call;
    const char *error;
    int32_t status;
  } cases[] = {
      {"fchown", "EPERM", kNotWritten},
      {"fchmod", "EIO", kNotWritten},
      {"flistxattr", "EIO", kNotWritten},
      {"fgetxattr:user.note", "EACCES", kNotWritten},
      {"fgetxattr:system.posix_acl_access", "EPERM", kNotWritten},
      {"fsetxattr:user.note", "EIO", kNotWritten},
      {"fsetxattr:system.posix_acl_access", "EPERM", kNotWritten},
      // A file system without extended attributes: the rest is kept.
      {"flistxattr", "ENOTSUP", kDone},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.call) + " failing with " + c.error);
    // Made anew for each case, so that no case depends on what the one before left at out.bmp.
    if (!MakeOld(0640, kSharedGroup, true)) {
      GTEST_SKIP() << "this file system takes no user attributes or ACLs";
    }
    const Kept before = KeptOf(out_);
    // Comparing the folder's names before and after shows whether a temporary file was left
    // behind.
    const std::vector<std::string> names = folder_.Names();
    // The faults act only in the child process; the checks here read the file through unaffected
    // calls.
    EXPECT_EQ(ResizeWithFaults(folder_ / "in.bmp", out_,
                               {std::string("ZELVO_FAULT_CALL=") + c.call,
                                std::string("ZELVO_FAULT_ERRNO=") + c.error}),
              c.status);
    EXPECT_EQ(folder_.Names(), names);
    const Kept after = KeptOf(out_);
    // With the attribute list unavailable, the note and the ACL are not expected to survive, so
    // only owner, group and mode are compared.
    if (c.status == kDone) {
      EXPECT_EQ(ReadBytes(out_), half_);
      EXPECT_EQ(after.owner, before.owner);
      EXPECT_EQ(after.group, before.group);
      EXPECT_EQ(after.mode, before.mode);
    } else {
      EXPECT_EQ(ReadBytes(out_), kOld);
      EXPECT_EQ(after, before);
    }
  }
}
#endif

TEST_F(KeptAttributesTest, AsAnotherUserAFileIsReplacedOnlyWithAllItsAttributes) {
  // The caller belongs to kSharedGroup, so it may give a new file that group. In the second case
  // 0620 grants the group writing alone, and reading a user attribute needs read permission. In
  // the third, the file's group is 8000, which an unprivileged caller outside it cannot set.
  const struct {
    const char *what;
    mode_t mode;
    gid_t group;
    bool replaced;
  } cases[] = {
      {"the group may read and write", 0660, kSharedGroup, true},
      {"the group may write but not read: user.note is unreadable", 0620, kSharedGroup, false},
      {"anyone may write, the group is none of the caller's", 0666, kOwner, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    if (!MakeOld(c.mode, c.group, false)) {
      GTEST_SKIP() << "this file system takes no user attributes";
    }
    const Kept before = KeptOf(out_);
    // Dropping root cannot be undone, so it happens in a child process and the fixture stays
    // privileged.
    const int code = InChild([&] {
      const gid_t groups[] = {kSharedGroup};
      // The groups must change first: after setresuid the process no longer has the right to
      // change them. Setting the real, effective and saved ids together leaves no way back to
      // root.
      if (setgroups(1, groups) != 0 ||
          setresgid(kCallersGroup, kCallersGroup, kCallersGroup) != 0 ||
          setresuid(kCaller, kCaller, kCaller) != 0) {
        return 2;
      }
      const int32_t status = Resize(folder_ / "in.bmp", out_, 50);
      // Separate codes tell a refused replacement (4) from any other status (1) and from a failed
      // change of user (2).
      return status == kDone ? 0 : status == kNotWritten ? 4 : 1;
    });
    EXPECT_EQ(code, c.replaced ? 0 : 4);
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
    if (c.replaced) {
      // Only the owner changes: a user cannot give a file away.
      EXPECT_EQ(ReadBytes(out_), half_);
      EXPECT_EQ(KeptOf(out_), (Kept{kCaller, before.group, before.mode, before.note, before.acl}));
    } else {
      EXPECT_EQ(ReadBytes(out_), kOld);
      EXPECT_EQ(KeptOf(out_), before);
    }
  }
}

}  // namespace
}  // namespace zelvo_test
