// SPDX-License-Identifier: MIT
// The access control a replaced file keeps: its DACL, with its own entries
// and its inheritance from the folder as they were, and its owner where the
// caller may give it. A function that fails leaves GetLastError() telling
// why. Include windows.h before this.
#ifndef ZELVO_RESIZE_WINDOWS_KEPT_SECURITY_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_KEPT_SECURITY_WINDOWS_H

namespace zelvo {

struct KeptSecurity {
  KeptSecurity() = default;
  ~KeptSecurity();
  KeptSecurity(const KeptSecurity &) = delete;
  KeptSecurity &operator=(const KeptSecurity &) = delete;

  PSECURITY_DESCRIPTOR descriptor = nullptr;  // the old file's owner, group and DACL
  PSID owner = nullptr;                       // within descriptor
  PACL dacl = nullptr;                        // within descriptor; null for a null DACL
  bool daclProtected = false;                 // inherits nothing from the folder
  bool read = false;                          // the volume keeps ACLs, and they were read
};

// Reads the security of existing, opened with READ_CONTROL. A volume that
// keeps no ACLs (FAT, exFAT) has none to keep: true, with read false. False
// when they cannot be read.
bool ReadKeptSecurity(HANDLE existing, KeptSecurity *kept);

// Whether the caller (the thread's token while it impersonates, the
// process's otherwise) may write a file of this security, as an open for
// GENERIC_WRITE would find. True when nothing was read; false when the
// check cannot be made.
bool MayWriteUnder(const KeptSecurity &kept);

// Fills descriptor with kept's owner alone, for the new file's creation;
// the DACL then comes from the folder until ApplyKeptDacl. False when
// there is no owner to give.
bool OwnerOnlyDescriptor(const KeptSecurity &kept, SECURITY_DESCRIPTOR *descriptor);

// Gives created (opened with WRITE_DAC, in the old file's folder) the kept
// DACL: a protected one as it was; otherwise its own entries, the folder's
// inheritable ones following as they did. True when nothing was read.
bool ApplyKeptDacl(HANDLE created, const KeptSecurity &kept);

}  // namespace zelvo

#endif
