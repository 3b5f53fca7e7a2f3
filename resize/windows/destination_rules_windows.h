// SPDX-License-Identifier: MIT
// What the destination makes of the system's answers: which errors mean
// another program has the file for a moment, which mean a rename form is
// not there, and which device names are communications ports. No
// windows.h here, so the rules are tested on every system; the error values
// are those of winerror.h.
#ifndef ZELVO_RESIZE_WINDOWS_DESTINATION_RULES_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_DESTINATION_RULES_WINDOWS_H

#include <cstddef>
#include <string>

namespace zelvo {

constexpr unsigned long kErrorInvalidFunction = 1;
constexpr unsigned long kErrorFileNotFound = 2;
constexpr unsigned long kErrorPathNotFound = 3;
constexpr unsigned long kErrorAccessDenied = 5;
constexpr unsigned long kErrorSharingViolation = 32;
constexpr unsigned long kErrorLockViolation = 33;
constexpr unsigned long kErrorNotSupported = 50;
constexpr unsigned long kErrorInvalidParameter = 87;
constexpr unsigned long kErrorCallNotImplemented = 120;
constexpr unsigned long kErrorInvalidLevel = 124;
constexpr unsigned long kErrorDeletePending = 303;
constexpr unsigned long kErrorInvalidOwner = 1307;
constexpr unsigned long kErrorPrivilegeNotHeld = 1314;

// Another open of the file stands in the way for now: a sharing mode that
// excludes ours, a locked range, or a file deleted while still open
// elsewhere, which goes when that open closes.
inline bool IsHeldByAnother(unsigned long error) {
  return error == kErrorSharingViolation || error == kErrorLockViolation ||
         error == kErrorDeletePending;
}

// Those, or an access denied, which is how a rename over a file still open
// elsewhere fails (without POSIX semantics, or when that open does not
// share deletion), and how any open of a file deleted while open elsewhere
// fails. The caller has been found allowed to replace the file by then.
inline bool IsRenameBlockedByAnother(unsigned long error) {
  return IsHeldByAnother(error) || error == kErrorAccessDenied;
}

// What a system or file system says of an information class or flag it
// does not have: the POSIX-semantics rename is then not asked for again.
inline bool IsRenameFormUnsupported(unsigned long error) {
  return error == kErrorInvalidParameter || error == kErrorNotSupported ||
         error == kErrorInvalidFunction || error == kErrorInvalidLevel ||
         error == kErrorCallNotImplemented;
}

// After a failed POSIX-semantics rename, whether a plain one is worth a
// try: some file systems and filters refuse the flag with an access denied
// where they take the plain rename.
inline bool PosixRenameFailureTriesPlain(unsigned long error) {
  return IsRenameFormUnsupported(error) || error == kErrorAccessDenied;
}

// A new file cannot be given the old file's owner (a SID the caller may not
// assign without the restore privilege): it is made with the caller's.
inline bool IsOwnerRefused(unsigned long error) {
  return error == kErrorInvalidOwner || error == kErrorPrivilegeNotHeld;
}

// Whether name (a device's name: COM1, lpt2) is a serial or parallel port,
// which must be opened for exclusive access: "COM" or "LPT", in any case,
// then decimal digits only.
inline bool IsCommunicationsPortName(const std::wstring &name) {
  if (name.size() < 4) {
    return false;
  }
  std::wstring prefix;
  for (size_t i = 0; i < 3; ++i) {
    const wchar_t unit = name[i];
    prefix.push_back(unit >= L'a' && unit <= L'z' ? static_cast<wchar_t>(unit - L'a' + L'A')
                                                  : unit);
  }
  if (prefix != L"COM" && prefix != L"LPT") {
    return false;
  }
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < L'0' || name[i] > L'9') {
      return false;
    }
  }
  return true;
}

}  // namespace zelvo

#endif
