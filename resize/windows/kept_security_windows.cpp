// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <aclapi.h>

#include <cstdint>
#include <vector>

#include "windows/kept_security_windows.h"
#include "windows/owned_handle_windows.h"

namespace zelvo {

namespace {

// Carries a file's owner and DACL over to the file that replaces it. ReadKeptSecurity fills a
// KeptSecurity from the old file's handle, and the access check, the owner descriptor and the
// final DACL are all worked out from that record, each looking at its read flag first. The group
// is read only because AccessCheck refuses a descriptor without one. Failures are told through the
// thread's last error, so cleanup that could overwrite it runs before SetLastError.
constexpr SECURITY_INFORMATION kReadInformation =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// The token file opens are checked against: the thread's while it
// impersonates, else the process's, as an impersonation token (which
// AccessCheck takes).
bool CallerToken(OwnedHandle *token) {
  HANDLE primary = nullptr;
  // TRUE opens the token with the process's own rights, since the impersonated user may not be
  // allowed to open it.
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_DUPLICATE, TRUE, &primary)) {
    // Only ERROR_NO_TOKEN means the thread is not impersonating. After any other error, falling
    // back would check the process's rights in place of the impersonated user's.
    if (GetLastError() != ERROR_NO_TOKEN ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &primary)) {
      return false;
    }
  }
  OwnedHandle opened(primary);
  HANDLE duplicate = nullptr;
  // SecurityIdentification is the lowest level AccessCheck accepts; the duplicate is used for
  // nothing else.
  if (!DuplicateToken(opened.get(), SecurityIdentification, &duplicate)) {
    // The reason outlives the close.
    const DWORD error = GetLastError();
    opened.Reset(INVALID_HANDLE_VALUE);
    SetLastError(error);
    return false;
  }
  token->Reset(duplicate);
  return true;
}

// The DACL's own entries, without those it inherited from the folder, in
// storage (DWORD-aligned, as an ACL must be).
bool OwnEntries(const ACL &dacl, std::vector<uint32_t> *storage) {
  // Rounded up to whole DWORDs: an AclSize of 30 gives 8 units, 32 bytes. The full size is always
  // enough, as the entries copied are at most those of dacl.
  storage->assign((dacl.AclSize + sizeof(uint32_t) - 1) / sizeof(uint32_t), 0);
  ACL *own = reinterpret_cast<ACL *>(storage->data());
  if (!InitializeAcl(own, static_cast<DWORD>(storage->size() * sizeof(uint32_t)),
                     dacl.AclRevision)) {
    return false;
  }
  for (DWORD index = 0; index < dacl.AceCount; ++index) {
    void *entry = nullptr;
    if (!GetAce(const_cast<ACL *>(&dacl), index, &entry)) {
      return false;
    }
    const ACE_HEADER *header = static_cast<const ACE_HEADER *>(entry);
    // MAXDWORD appends, so the entries stay in their old order, which decides the outcome when
    // some deny and others allow.
    if ((header->AceFlags & INHERITED_ACE) == 0 &&
        !AddAce(own, dacl.AclRevision, MAXDWORD, entry, header->AceSize)) {
      return false;
    }
  }
  return true;
}

// How many of the DACL's entries were inherited from the folder.
DWORD InheritedEntries(const ACL &dacl) {
  DWORD inherited = 0;
  for (DWORD index = 0; index < dacl.AceCount; ++index) {
    void *entry = nullptr;
    if (GetAce(const_cast<ACL *>(&dacl), index, &entry) &&
        (static_cast<const ACE_HEADER *>(entry)->AceFlags & INHERITED_ACE) != 0) {
      ++inherited;
    }
  }
  return inherited;
}

}  // namespace

KeptSecurity::~KeptSecurity() {
  // One allocation made by GetSecurityInfo holds everything; owner and dacl point into it and are
  // not freed themselves.
  if (descriptor != nullptr) {
    LocalFree(descriptor);
  }
}

bool ReadKeptSecurity(HANDLE existing, KeptSecurity *kept) {
  DWORD flags = 0;
  if (!GetVolumeInformationByHandleW(existing, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
    return false;
  }
  if ((flags & FILE_PERSISTENT_ACLS) == 0) {
    return true;
  }
  const DWORD read = GetSecurityInfo(existing, SE_FILE_OBJECT, kReadInformation, &kept->owner,
                                     nullptr, &kept->dacl, nullptr, &kept->descriptor);
  if (read != ERROR_SUCCESS) {
    SetLastError(read);  // returned, not set, by GetSecurityInfo
    return false;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(kept->descriptor, &control, &revision)) {
    return false;
  }
  kept->control = control;
  kept->read = true;
  return true;
}

bool MayWriteUnder(const KeptSecurity &kept) {
  if (!kept.read) {
    return true;
  }
  OwnedHandle token;
  if (!CallerToken(&token)) {
    return false;
  }
  GENERIC_MAPPING mapping{};
  mapping.GenericRead = FILE_GENERIC_READ;
  mapping.GenericWrite = FILE_GENERIC_WRITE;
  mapping.GenericExecute = FILE_GENERIC_EXECUTE;
  mapping.GenericAll = FILE_ALL_ACCESS;
  DWORD desired = GENERIC_WRITE;
  // AccessCheck takes no generic bits, so GENERIC_WRITE is first turned into the rights of
  // FILE_GENERIC_WRITE.
  MapGenericMask(&desired, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  const bool checked = AccessCheck(kept.descriptor, token.get(), desired, &mapping, &privileges,
                                   &privilegesSize, &granted, &allowed) != 0;
  // Two separate answers: checked tells whether the check ran, allowed what it found. A refusal is
  // reported as ERROR_ACCESS_DENIED.
  const DWORD error = !checked ? GetLastError() : allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  // Closed before the reason is left, so that nothing runs after it.
  token.Reset(INVALID_HANDLE_VALUE);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  return true;
}

// A DACL set outside the inheritance model (SetFileSecurityW, Cygwin, Wine)
// has no inherited entry: given unprotected, it would gain the folder's
// inheritable ones, which the old file never had (a private file would
// become readable). Only entries the old file inherited are taken from the
// folder again; a DACL all of whose entries it inherited is what the folder
// gives any new file, the temporary one included (an empty DACL is not: a
// folder with nothing to inherit leaves the creator's default DACL).
KeptDaclForm HowTheDaclIsKept(const KeptSecurity &kept) {
  if (!kept.read) {
    return KeptDaclForm::kNothing;
  }
  if ((kept.control & SE_DACL_PROTECTED) != 0 || kept.dacl == nullptr) {
    return KeptDaclForm::kAsItIs;
  }
  const DWORD inherited = InheritedEntries(*kept.dacl);
  if (inherited == 0) {
    return KeptDaclForm::kAsItIs;
  }
  return inherited == kept.dacl->AceCount ? KeptDaclForm::kTheFolders : KeptDaclForm::kInheriting;
}

bool MakeCreationSecurity(const KeptSecurity &kept, bool withOwner, bool withDacl,
                          CreationSecurity *creation) {
  creation->form = HowTheDaclIsKept(kept);
  creation->given = false;
  creation->daclGiven = false;
  if (creation->form == KeptDaclForm::kNothing) {
    return true;
  }
  SECURITY_DESCRIPTOR *descriptor = &creation->descriptor;
  if (!InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION)) {
    return false;
  }
  if (withOwner && kept.owner != nullptr) {
    if (!SetSecurityDescriptorOwner(descriptor, kept.owner, FALSE)) {
      return false;
    }
    creation->given = true;
  }
  if (!withDacl) {
    return true;
  }
  switch (creation->form) {
    case KeptDaclForm::kAsItIs:
      // Protected, it takes nothing from the folder; whether it was made
      // under the inheritance model stays as the old file had it.
      if (!SetSecurityDescriptorDacl(descriptor, TRUE, kept.dacl, FALSE) ||
          !SetSecurityDescriptorControl(
              descriptor, SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED,
              static_cast<SECURITY_DESCRIPTOR_CONTROL>(SE_DACL_PROTECTED |
                                                       (kept.control & SE_DACL_AUTO_INHERITED)))) {
        return false;
      }
      break;
    case KeptDaclForm::kInheriting:
      // The system puts the folder's inheritable entries after these.
      if (!OwnEntries(*kept.dacl, &creation->ownEntries) ||
          !SetSecurityDescriptorDacl(descriptor, TRUE,
                                     reinterpret_cast<ACL *>(creation->ownEntries.data()), FALSE)) {
        return false;
      }
      break;
    case KeptDaclForm::kNothing:
    case KeptDaclForm::kTheFolders:
      return true;
  }
  creation->given = true;
  creation->daclGiven = true;
  return true;
}

// SetSecurityInfo returns its error; it is left as the last error too.
bool Applied(DWORD error) {
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
  }
  return error == ERROR_SUCCESS;
}

bool ApplyKeptDacl(HANDLE created, const KeptSecurity &kept) {
  const KeptDaclForm form = HowTheDaclIsKept(kept);
  if (form == KeptDaclForm::kNothing || form == KeptDaclForm::kTheFolders) {
    return true;
  }
  if (form == KeptDaclForm::kAsItIs) {
    return Applied(SetSecurityInfo(created, SE_FILE_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, kept.dacl, nullptr));
  }
  std::vector<uint32_t> own;
  if (!OwnEntries(*kept.dacl, &own)) {
    const DWORD error = GetLastError();
    std::vector<uint32_t>().swap(own);  // freed before the reason is left
    SetLastError(error);
    return false;
  }
  const DWORD error = SetSecurityInfo(
      created, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, reinterpret_cast<ACL *>(own.data()), nullptr);
  std::vector<uint32_t>().swap(own);
  return Applied(error);
}

}  // namespace zelvo
