// SPDX-License-Identifier: MIT
// Sources on Windows. No Windows path names a handle of the calling
// process, so the library opens the source by name; the tool holds the file
// open across the call instead, sharing reading (and writing, where another
// program already writes it) but not deletion. While it is held, the file
// cannot be renamed, deleted or replaced by another (each needs an open
// with DELETE access, which the sharing refuses), so the name the library
// opens leads to the file the tool holds, and a refusal is explained from
// the bytes read through that handle, never from a second open by name.
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "../resize/windows/long_path_windows.h"
#include "batch_guards.h"
#include "source_file.h"
#include "tool_messages.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {

namespace {

// Declared by SDKs for Windows 10 1709 and later only: the volume renames
// over a file that others hold open while they share its deletion.
constexpr DWORD kSupportsPosixRename = 0x00000400;

// All a refusal's reason reads: the file and info headers.
constexpr DWORD kHeadersSize = 54;

HANDLE Handle(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION &a, const BY_HANDLE_FILE_INFORMATION &b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether path leads to the file held. Attributes alone are asked for,
// which no sharing refuses, and no data is read; a device's name is not
// opened at all (a port's open is exclusive).
bool NameLeadsTo(const std::string &path, HANDLE held) {
  std::wstring systemPath;
  std::string why;
  BY_HANDLE_FILE_INFORMATION heldInformation;
  BY_HANDLE_FILE_INFORMATION namedInformation;
  if (!ToSystemPath(path, &systemPath, &why) || zelvo::NamesDevice(systemPath) ||
      !GetFileInformationByHandle(held, &heldInformation)) {
    return false;
  }
  const HANDLE named = CreateFileW(systemPath.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool found = GetFileInformationByHandle(named, &namedInformation) != 0;
  CloseHandle(named);
  return found && SameIdentity(heldInformation, namedInformation);
}

// Opens the file for reading with sharing, following links as the
// library's open does.
HANDLE OpenShared(const std::wstring &systemPath, DWORD sharing) {
  return CreateFileW(systemPath.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Held sharing reading only, the file's bytes cannot change meanwhile;
// where another program already has it open for writing (which that
// sharing refuses), writing is shared too, and the name is still held.
// Another program holding it with DELETE access (about to rename it, say)
// refuses both: then nothing is held.
HANDLE OpenHeld(const std::wstring &systemPath) {
  HANDLE file = OpenShared(systemPath, FILE_SHARE_READ);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    file = OpenShared(systemPath, FILE_SHARE_READ | FILE_SHARE_WRITE);
  }
  return file;
}

// A regular file: a disk file that is no folder.
bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Up to the headers from offset 0 of the file held, and its length.
bool ReadHeldStart(HANDLE file, std::string *start, uint64_t *length) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    return false;
  }
  std::string bytes(kHeadersSize, '\0');
  // On a handle opened for synchronous reads, an OVERLAPPED with an offset
  // is a positional read.
  OVERLAPPED at{};
  DWORD got = 0;
  if (!ReadFile(file, &bytes[0], kHeadersSize, &got, &at) && GetLastError() != ERROR_HANDLE_EOF) {
    return false;
  }
  bytes.resize(got);
  *start = std::move(bytes);
  *length = static_cast<uint64_t>(size.QuadPart);
  return true;
}

}  // namespace

void SourceFile::Close() {
  if (handle_ != -1) {
    CloseHandle(Handle(handle_));
    handle_ = -1;
  }
  sharesDeletion_ = false;
  libraryName_.clear();
}

void SourceFile::Adopt(intptr_t handle) {
  if (handle_ != -1) {
    CloseHandle(Handle(handle_));
  }
  handle_ = handle;
  sharesDeletion_ = false;
}

bool OpenFilesCanBeHandedOver(std::string *) {
  return true;  // by name, the file held meanwhile
}

SourceKind SourceFile::OpenNamed(const std::string &path) {
  Close();
  // NUL, CON, COM1 and pipes are never opened here: a port's open is
  // exclusive, and a pipe's first bytes are the library's.
  switch (KindOfPath(path)) {
    case PathKind::kFolder:
      return SourceKind::kFolder;
    case PathKind::kOther:
      return SourceKind::kOther;
    default:
      break;
  }
  // The library reports a name it cannot open, with its own reason.
  libraryName_ = path;
  std::wstring systemPath;
  std::string why;
  if (!ToSystemPath(path, &systemPath, &why)) {
    return SourceKind::kFile;
  }
  const HANDLE file = OpenHeld(systemPath);
  if (file == INVALID_HANDLE_VALUE) {
    return SourceKind::kFile;
  }
  if (!IsRegularFile(file)) {
    // Something else took the name since it was looked at.
    CloseHandle(file);
    libraryName_.clear();
    return SourceKind::kOther;
  }
  Adopt(reinterpret_cast<intptr_t>(file));
  return SourceKind::kFile;
}

// The library's replace opens the old file with DELETE access and renames
// the new one over it, so a hold that does not share deletion would fail
// it. Where the volume renames over a file others hold sharing deletion
// (POSIX semantics), the same file is held again sharing it, and the name
// is checked after the call instead; elsewhere (FAT, most shares) no rename
// goes over an open file at all, and nothing is held.
void SourceFile::LetReplaceThrough(const std::string &destination) {
  if (handle_ == -1 || !NameLeadsTo(destination, Handle(handle_))) {
    return;
  }
  DWORD flags = 0;
  HANDLE again = INVALID_HANDLE_VALUE;
  if (GetVolumeInformationByHandleW(Handle(handle_), nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                    0) &&
      (flags & kSupportsPosixRename) != 0) {
    // Sharing writing too only where another program writes it.
    again = ReOpenFile(Handle(handle_), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (again == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
      again = ReOpenFile(Handle(handle_), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    }
  }
  CloseHandle(Handle(handle_));
  handle_ = -1;
  if (again != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<intptr_t>(again);
    sharesDeletion_ = true;
  }
}

void SourceFile::TellRefusalSource(Failure *failure) const {
  failure->sourceFile.clear();
  failure->sourceUnread = true;
  if (handle_ == -1) {
    return;  // the library opened the name, which nothing held meanwhile
  }
  // Held sharing deletion, the name may have been given to another file.
  if (sharesDeletion_ && !NameLeadsTo(libraryName_, Handle(handle_))) {
    return;
  }
  uint64_t length = 0;
  if (ReadHeldStart(Handle(handle_), &failure->sourceStart, &length)) {
    failure->sourceUnread = false;
    failure->sourceLengthKnown = true;
    failure->sourceLength = length;
  }
}

}  // namespace zelvo_tool
