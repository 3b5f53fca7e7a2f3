// SPDX-License-Identifier: MIT
// Owner, extended attributes and mode of a replaced file, moved onto its
// replacement before it takes the name.
#include "linux/kept_attributes_linux.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace zelvo {

namespace {

constexpr char kUserPrefix[] = "user.";
constexpr char kAccessAcl[] = "system.posix_acl_access";
// A list or value that keeps changing size while it is read is given up.
constexpr int kReadAttempts = 4;

bool Unsupported(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP;
}

bool IsKept(const char *name) {
  return std::strncmp(name, kUserPrefix, sizeof kUserPrefix - 1) == 0 ||
         std::strcmp(name, kAccessAcl) == 0;
}

// The attribute names, NUL-separated; empty where there are none.
bool ListNames(int file, std::vector<char> *names) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const ssize_t size = flistxattr(file, nullptr, 0);
    if (size < 0) {
      if (Unsupported(errno)) {
        names->clear();
        return true;
      }
      return false;
    }
    names->assign(static_cast<size_t>(size), '\0');
    if (size == 0) {
      return true;
    }
    const ssize_t got = flistxattr(file, names->data(), names->size());
    if (got >= 0) {
      names->resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) {
      return false;
    }
  }
  return false;
}

// False for an error, the caller's lack of read permission on the file
// (user.* needs it) included; *present false when the attribute went away
// since it was listed.
bool ReadValue(int file, const char *name, std::vector<char> *value, bool *present) {
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    const ssize_t size = fgetxattr(file, name, nullptr, 0);
    if (size >= 0) {
      value->assign(static_cast<size_t>(size), '\0');
      const ssize_t got = fgetxattr(file, name, value->data(), value->size());
      if (got >= 0) {
        value->resize(static_cast<size_t>(got));
        *present = true;
        return true;
      }
    }
    if (errno == ENODATA) {
      *present = false;
      return true;
    }
    if (errno != ERANGE) {
      return false;
    }
  }
  return false;
}

bool CopyExtendedAttributes(int oldFile, int newFile) {
  std::vector<char> names;
  if (!ListNames(oldFile, &names)) {
    return false;
  }
  std::vector<char> value;
  bool hadAcl = false;
  for (size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
    const char *name = &names[at];
    if (!IsKept(name)) {
      continue;
    }
    bool present = false;
    if (!ReadValue(oldFile, name, &value, &present)) {
      return false;
    }
    if (present && fsetxattr(newFile, name, value.data(), value.size(), 0) != 0) {
      return false;
    }
    hadAcl = hadAcl || (present && std::strcmp(name, kAccessAcl) == 0);
  }
  // A folder's default ACL gives a new file an access ACL of its own; the
  // old file had none, only its mode.
  if (!hadAcl && fremovexattr(newFile, kAccessAcl) != 0 && errno != ENODATA &&
      !Unsupported(errno)) {
    return false;
  }
  return true;
}

// Root keeps the owner; anyone keeps the group, which a caller who is
// not root may give only when it is one of theirs. Where the group cannot
// be kept the new file would open to the caller's group what the old one
// gave to its own, so that is a failure too.
bool KeepOwnerAndGroup(int newFile, const struct stat &old) {
  struct stat now;
  if (fstat(newFile, &now) != 0) {
    return false;
  }
  if (old.st_uid != now.st_uid) {
    if (fchown(newFile, old.st_uid, old.st_gid) == 0) {
      return true;
    }
    if (geteuid() == 0) {
      return false;
    }
  }
  return old.st_gid == now.st_gid || fchown(newFile, static_cast<uid_t>(-1), old.st_gid) == 0;
}

bool KeepMode(int newFile, const struct stat &old) {
  const mode_t bits = old.st_mode & 07777;
  struct stat now;
  // fchmod drops the set-group-ID bit silently where the caller may not
  // set it; that is a mode not kept.
  if (fchmod(newFile, bits) != 0 || fstat(newFile, &now) != 0) {
    return false;
  }
  if ((now.st_mode & 07777) != bits) {
    errno = EPERM;
    return false;
  }
  return true;
}

}  // namespace

bool KeepAttributes(int oldFile, const struct stat &old, int newFile) {
  // Changing the owner clears set-id bits, so the mode comes last. While
  // the new file is still 0600 and the caller's (or root's), user.*
  // attributes may be written whatever the old mode was. Setting the ACL
  // sets the group bits from its mask; the mode set after it agrees.
  return KeepOwnerAndGroup(newFile, old) && CopyExtendedAttributes(oldFile, newFile) &&
         KeepMode(newFile, old);
}

}  // namespace zelvo
