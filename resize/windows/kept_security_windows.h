// SPDX-License-Identifier: MIT
// The access control a replaced file keeps: its DACL, with its own entries
// and its inheritance from the folder as they were, and its owner where the
// caller may give it. A function that fails leaves GetLastError() telling
// why. Include windows.h before this.
#ifndef ZELVO_RESIZE_WINDOWS_KEPT_SECURITY_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_KEPT_SECURITY_WINDOWS_H

#include <cstdint>
#include <vector>

namespace zelvo {

struct KeptSecurity {
  KeptSecurity() = default;
  ~KeptSecurity();
  KeptSecurity(const KeptSecurity &) = delete;
  KeptSecurity &operator=(const KeptSecurity &) = delete;

  PSECURITY_DESCRIPTOR descriptor = nullptr;  // the old file's owner, group and DACL
  PSID owner = nullptr;                       // within descriptor
  PACL dacl = nullptr;                        // within descriptor; null for a null DACL
  SECURITY_DESCRIPTOR_CONTROL control = 0;    // its protection and inheritance bits
  bool read = false;                          // the volume keeps ACLs, and they were read
};

// How the new file, made in the old file's folder, comes to the old file's
// DACL.
enum class KeptDaclForm {
  kNothing,     // nothing was read: the new file has what the folder gives
  kAsItIs,      // given whole and protected: a protected DACL, a null one, or
                // one that has no entry inherited from the folder
  kInheriting,  // its own entries given, the folder's inheritable ones after
                // them: a DACL with both
  kTheFolders,  // nothing to give: every entry was inherited from the folder,
                // which gives the new file the same as it is made
};
KeptDaclForm HowTheDaclIsKept(const KeptSecurity &kept);

// Reads the security of existing, opened with READ_CONTROL. A volume that
// keeps no ACLs (FAT, exFAT) has none to keep: true, with read false. False
// when they cannot be read.
bool ReadKeptSecurity(HANDLE existing, KeptSecurity *kept);

// Whether the caller (the thread's token while it impersonates, the
// process's otherwise) may write a file of this security, as an open for
// GENERIC_WRITE would find. True when nothing was read; false when the
// check cannot be made.
bool MayWriteUnder(const KeptSecurity &kept);

// What the new file is created with, to have the old file's DACL from its
// first moment: the system gives a file made with a DACL that DACL, and
// puts the folder's inheritable entries after it unless it is protected;
// made without one, the folder's inheritable entries alone (or, where
// there are none, the creator's default DACL). No DACL is given after the
// file is made (unless making it with one was refused: ApplyKeptDacl), so
// nothing asks for the folder's security a second time.
struct CreationSecurity {
  CreationSecurity() = default;
  CreationSecurity(const CreationSecurity &) = delete;  // descriptor points into it
  CreationSecurity &operator=(const CreationSecurity &) = delete;

  SECURITY_DESCRIPTOR descriptor{};  // absolute, pointing into kept and ownEntries
  std::vector<uint32_t> ownEntries;  // kInheriting: the ACL of the old file's own entries
  KeptDaclForm form = KeptDaclForm::kNothing;
  bool given = false;      // descriptor holds an owner or a DACL to create the file with
  bool daclGiven = false;  // a DACL among them
};

// Fills creation from kept, with kept's owner when withOwner (the owner
// may be refused: a SID the caller may not assign without the restore
// privilege) and its DACL when withDacl. kept must outlive creation's use.
// False, with GetLastError() telling why, when the descriptor cannot be
// built.
bool MakeCreationSecurity(const KeptSecurity &kept, bool withOwner, bool withDacl,
                          CreationSecurity *creation);

// Gives created (opened with WRITE_DAC, in the old file's folder, without
// the kept DACL) that DACL as HowTheDaclIsKept says, by SetSecurityInfo:
// for a file system that refuses to make a file with the DACL it is given.
// True when there is nothing to give.
bool ApplyKeptDacl(HANDLE created, const KeptSecurity &kept);

}  // namespace zelvo

#endif
