// SPDX-License-Identifier: MIT
// The destination on Windows, on the wide-character calls only. Windows has
// no nameless file: the new file is named beside the destination and marked
// for deletion whenever it is not being renamed, so the system removes it if
// the process is killed, and it is renamed through its own handle at Commit.
// windows.h stays in the Windows files: its GDI macros (BI_RGB and friends)
// would collide with the bitmap records.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "file/destination_file.h"
#include "windows/destination_rules_windows.h"
#include "windows/kept_security_windows.h"
#include "windows/long_path_windows.h"
#include "windows/owned_handle_windows.h"
#include "windows/rename_by_handle_windows.h"
#include "windows/reparse_tags_windows.h"
#include "windows/sharing_retry_windows.h"
#include "windows/temporary_name_windows.h"

namespace zelvo {

namespace {

// Larger transfers are split: one WriteFile moves a DWORD.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// Attributes a replacement carries over. Read-only never gets here (such a
// destination is refused); compression, encryption and sparseness belong to
// how the old file was stored, not to what it says. The archive bit is not
// carried: the image is new, and backups that copy only files marked so
// (xcopy /M) must see it, so every new file has it.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What the test of an existing destination opens it for, as ReplaceFileW
// does: enough to read its attributes and its security and to replace it,
// no data access, so that a viewer holding it without sharing writes does
// not stand in the way. Others may go on using it meanwhile.
constexpr DWORD kExistingAccess = FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE | SYNCHRONIZE;

// While marked, the file goes when its last handle closes, however the
// process ends.
bool SetDeleteMark(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

// At offset, or where the last write ended when offset is null (a device or
// a pipe). On a handle opened for synchronous writes, an OVERLAPPED with an
// offset is a positional write.
bool WriteChunks(HANDLE file, const uint8_t *data, size_t size, const uint64_t *offset) {
  uint64_t at = offset != nullptr ? *offset : 0;
  while (size > 0) {
    const DWORD asked = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD written = 0;
    if (!WriteFile(file, data, asked, &written, offset != nullptr ? &position : nullptr)) {
      return false;
    }
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);  // nothing taken, and no reason given
      return false;
    }
    data += written;
    size -= written;
    at += written;
  }
  return true;
}

}  // namespace

struct DestinationFileState {
  ~DestinationFileState();

  std::wstring target;     // the file replaced at Commit, or written in place
  std::wstring temporary;  // the new file's name until then
  OwnedHandle file;        // the new file, or the in-place destination once open
  SharingRetry retry;
  KeptSecurity security;  // of the file replaced
  DWORD keptAttributes = 0;
  bool inPlace = false;
  bool marked = false;  // the file system takes delete marks
  bool failed = false;
  bool committed = false;
  uint64_t inPlaceWritten = 0;
  // Why the step that failed failed, read at the failing call: the
  // clean-up that follows (closing, delete marks) may set another.
  DWORD error = ERROR_SUCCESS;
};

// Nothing committed leaves nothing: the mark may have been lifted for a
// rename that failed, so it is set again before the handle closes.
DestinationFileState::~DestinationFileState() {
  if (inPlace || committed || !file.valid()) {
    return;
  }
  if (!marked || !SetDeleteMark(file.get(), true)) {
    file.CloseChecked();
    DeleteFileW(temporary.c_str());
  }
}

namespace {

// The code of the call that has just failed; false, to return.
bool Failed(DestinationFileState *state) {
  state->error = GetLastError();
  return false;
}

bool FailedWith(DestinationFileState *state, DWORD error) {
  state->error = error;
  return false;
}

// Makes the new file beside state->target, CREATE_NEW settling any clash of
// names, shared with nobody until it is renamed. It is made with the old
// file's owner where the caller may give it (the caller's own otherwise)
// and with the old file's DACL: no other program ever sees it with what
// the folder alone would give.
bool CreateTemporary(DestinationFileState *state, uint64_t size) {
  static std::atomic<unsigned long> counter{0};
  CreationSecurity creation;
  bool giveOwner = true;
  // Made with its DACL, the file needs no SetSecurityInfo, which would ask
  // for the folder's security again. Should that be refused, it is made
  // without and given the DACL then, as before.
  bool giveDacl = true;
  if (!MakeCreationSecurity(state->security, giveOwner, giveDacl, &creation)) {
    return Failed(state);
  }
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.lpSecurityDescriptor = &creation.descriptor;
  security.bInheritHandle = FALSE;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name =
        TemporaryPathBeside(state->target, GetCurrentProcessId(),
                            counter.fetch_add(1, std::memory_order_relaxed), GetTickCount64());
    const DWORD access = GENERIC_WRITE | DELETE | (giveDacl ? 0 : READ_CONTROL | WRITE_DAC);
    const HANDLE created =
        CreateFileW(name.c_str(), access, 0, creation.given ? &security : nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_ARCHIVE, nullptr);
    const DWORD error = created == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      continue;
    }
    const bool ownerRefused = giveOwner && IsOwnerRefused(error);
    const bool daclRefused = creation.daclGiven && error == ERROR_ACCESS_DENIED;
    if (ownerRefused || daclRefused) {
      giveOwner = giveOwner && !ownerRefused;
      giveDacl = giveDacl && !daclRefused;
      if (!MakeCreationSecurity(state->security, giveOwner, giveDacl, &creation)) {
        return Failed(state);
      }
      continue;
    }
    if (error != ERROR_SUCCESS) {
      return FailedWith(state, error);
    }
    state->temporary = name;
    state->file.Reset(created);
    // A file system without delete marks just keeps the name until the
    // clean-up removes it.
    state->marked = SetDeleteMark(created, true);
    // Reserving the whole size up front keeps the file in few pieces; a
    // system that cannot is not asked again.
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    SetFileInformationByHandle(created, FileAllocationInfo, &allocation, sizeof allocation);
    return giveDacl || ApplyKeptDacl(created, state->security) || Failed(state);
  }
  return FailedWith(state, ERROR_FILE_EXISTS);
}

// After an access denied: true when the file may only be on its way out (a
// file deleted while another program holds it, which no open reaches until
// it is gone), false when the denial is for good: then reading its
// attributes, which the folder's listing right gives, works (for a folder
// too, opened as a folder here).
bool MayBeDeletePending(const std::wstring &path) {
  OwnedHandle probe(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return !probe.valid();
}

// The test a replacement must pass before anything is made: the file
// opens for kExistingAccess (it fails on a folder, or while another program
// holds it without sharing deletion, given a moment to let go). The error
// is read before any handle is closed. ERROR_SUCCESS, or why it failed.
DWORD OpenExisting(const std::wstring &path, SharingRetry *retry, OwnedHandle *existing) {
  for (;;) {
    const HANDLE opened = CreateFileW(path.c_str(), kExistingAccess, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = opened == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    existing->Reset(opened);
    if (error == ERROR_SUCCESS) {
      return ERROR_SUCCESS;
    }
    const bool mayPass =
        IsHeldByAnother(error) || (error == ERROR_ACCESS_DENIED && MayBeDeletePending(path));
    if (!mayPass || !retry->WaitAgain()) {
      return error;
    }
  }
}

// Serial and parallel ports are opened for exclusive access, as their
// documentation requires; other devices share reading and writing.
bool OpenInPlace(DestinationFileState *state) {
  const std::wstring &target = state->target;
  const bool port = InDeviceNamespace(target) && IsCommunicationsPortName(target.substr(4));
  state->file.Reset(CreateFileW(target.c_str(), GENERIC_WRITE,
                                port ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return state->file.valid() || Failed(state);
}

// Whether two handles are of one file.
bool SameFile(HANDLE first, HANDLE second) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  return GetFileInformationByHandle(first, &one) && GetFileInformationByHandle(second, &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

// The name the replacement takes: a link's target (which is replaced, the
// link staying), else path with its last component as the folder spells
// it, so that a destination named in another case or by its 8.3 alias
// keeps the existing file's name. The spelling is taken only when that
// name still leads to the file opened.
bool TargetOfExisting(const std::wstring &path, HANDLE existing, std::wstring *target) {
  *target = path;
  const DWORD linkAttributes = GetFileAttributesW(path.c_str());
  if (linkAttributes != INVALID_FILE_ATTRIBUTES &&
      (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return FinalPathOfHandle(existing, target);
  }
  const size_t start = LastComponentStart(path);
  // A wildcard would let the search below match another name.
  if (path.find_first_of(L"*?<>\"", start) != std::wstring::npos) {
    return true;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE search =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    return true;
  }
  FindClose(search);
  // Spelled as given, the name is the one opened: nothing to check again.
  if (path.compare(start, std::wstring::npos, found.cFileName) == 0) {
    return true;
  }
  // The name may be far longer than an 8.3 alias it was given by: near
  // MAX_PATH it goes in the \\?\ form, as every path of a call does.
  std::wstring spelled = path.substr(0, start) + found.cFileName;
  if (spelled.size() + kTemporaryNameGrowth >= MAX_PATH) {
    spelled = ExtendedLengthForm(spelled);
  }
  OwnedHandle again(CreateFileW(spelled.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (again.valid() && SameFile(existing, again.get())) {
    *target = spelled;
  }
  return true;
}

// The destination exists: a device or pipe is written in place, opened now
// for writing; a regular file is replaced (the one a link names in its
// place) if the caller may write it, as a plain overwrite would need.
bool ResolveExisting(const std::wstring &path, OwnedHandle *existing, DestinationFileState *state) {
  if (GetFileType(existing->get()) != FILE_TYPE_DISK) {
    state->inPlace = true;
    state->target = path;
    existing->Reset(INVALID_HANDLE_VALUE);
    return OpenInPlace(state);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  // An administrator (or Wine running as root) may open a read-only file
  // for writing; the attribute is still the owner's word.
  if (!GetFileInformationByHandle(existing->get(), &information)) {
    return Failed(state);
  }
  if ((information.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return FailedWith(state, ERROR_ACCESS_DENIED);
  }
  if (!ReadKeptSecurity(existing->get(), &state->security) || !MayWriteUnder(state->security)) {
    return Failed(state);
  }
  state->keptAttributes = information.dwFileAttributes & kKeptAttributes;
  return TargetOfExisting(path, existing->get(), &state->target) || Failed(state);
}

// No file at path. A symbolic link or junction there whose target is
// missing is followed, as the system follows it when a file is created
// through it: the new file takes the name the link leads to, found by
// creating it through the link and dropping it again.
bool ResolveNew(const std::wstring &path, DestinationFileState *state) {
  state->target = path;
  OwnedHandle link(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                               OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!link.valid() ||
      !GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
      !IsNameSurrogateTag(tag.ReparseTag)) {
    return true;
  }
  link.CloseChecked();
  OwnedHandle created(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0,
                                  nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!created.valid()) {
    return Failed(state);
  }
  return FinalPathOfHandle(created.get(), &state->target) || Failed(state);
}

bool OpenState(const std::wstring &path, uint64_t size, DestinationFileState *state) {
  // A stream's temporary name would be a stream of another, new file, which
  // no rename can bring back.
  if (path.empty() || NamesDataStream(path)) {
    return FailedWith(state, ERROR_INVALID_NAME);
  }
  // NUL, CON, COM1, pipes: nothing to swap, and nothing to open until the
  // image is there.
  if (NamesDevice(path)) {
    state->inPlace = true;
    state->target = path;
    return true;
  }
  OwnedHandle existing;
  const DWORD opened = OpenExisting(path, &state->retry, &existing);
  if (opened == ERROR_FILE_NOT_FOUND) {
    return ResolveNew(path, state) && CreateTemporary(state, size);
  }
  if (opened != ERROR_SUCCESS) {
    return FailedWith(state, opened);
  }
  if (!ResolveExisting(path, &existing, state)) {
    return false;
  }
  if (!state->inPlace && !existing.CloseChecked()) {
    return Failed(state);
  }
  return state->inPlace || CreateTemporary(state, size);
}

// The new file takes the target's name. The delete mark is off only while
// a rename is under way; whoever holds the target gets a moment to let go.
// The caller was found allowed to replace the target, so an access denied
// here comes from another program's open.
bool MoveIntoPlace(DestinationFileState *state) {
  bool posix = true;
  for (;;) {
    if (state->marked && !SetDeleteMark(state->file.get(), false)) {
      return Failed(state);
    }
    const DWORD error = RenameByHandle(state->file.get(), state->target, &posix);
    if (error == ERROR_SUCCESS) {
      return true;
    }
    if (state->marked && !SetDeleteMark(state->file.get(), true)) {
      return Failed(state);
    }
    if (!IsRenameBlockedByAnother(error) || !state->retry.WaitAgain()) {
      return FailedWith(state, error);
    }
  }
}

}  // namespace

DestinationFile::DestinationFile() = default;

DestinationFile::~DestinationFile() = default;

// No Windows path names a handle of the calling process, so the source's
// handle cannot be reached through one.
bool DestinationFile::Open(const NativePath &path, uint64_t size, intptr_t /*callSource*/) {
  state_.reset();
  try {
    std::unique_ptr<DestinationFileState> state(new DestinationFileState());
    if (!OpenState(path, size, state.get())) {
      error_ = state->error;
      return false;
    }
    state_ = std::move(state);
    return true;
  } catch (const std::bad_alloc &) {
    error_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
}

bool DestinationFile::TakesPositionalWrites() const {
  return state_ != nullptr && !state_->inPlace;
}

bool DestinationFile::WriteAt(uint64_t offset, const uint8_t *data, size_t size) {
  DestinationFileState *state = state_.get();
  if (state == nullptr || state->committed || state->failed) {
    return false;
  }
  bool written = false;
  if (!state->inPlace) {
    written = WriteChunks(state->file.get(), data, size, &offset) || Failed(state);
  } else if (offset != state->inPlaceWritten) {
    FailedWith(state, ERROR_INVALID_PARAMETER);  // written in order only
  } else if (state->file.valid() || OpenInPlace(state)) {
    written = WriteChunks(state->file.get(), data, size, nullptr) || Failed(state);
    state->inPlaceWritten += size;
  }
  state->failed = !written;
  error_ = state->error;
  return written;
}

// WriteFileGather takes only whole pages of a file opened without the
// system's cache: runs are written one after another instead.
bool DestinationFile::TakesGatheredWrites() const {
  return false;
}

bool DestinationFile::WriteGatheredAt(uint64_t offset, const ByteRun *runs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (!WriteAt(offset, runs[i].data, runs[i].size)) {
      return false;
    }
    offset += runs[i].size;
  }
  return true;
}

bool DestinationFile::Commit() {
  DestinationFileState *state = state_.get();
  if (state == nullptr || state->committed || state->failed) {
    return false;
  }
  if (state->inPlace) {
    state->committed = (state->file.valid() || OpenInPlace(state)) &&
                       (state->file.CloseChecked() || Failed(state));
    error_ = state->error;
    return state->committed;
  }
  // The new file was made marked for archiving; only what the old file
  // said besides is asked of the file system.
  if (state->keptAttributes != 0) {
    FILE_BASIC_INFO basic{};  // times left at 0 stay as they are
    basic.FileAttributes = state->keptAttributes | FILE_ATTRIBUTE_ARCHIVE;
    if (!SetFileInformationByHandle(state->file.get(), FileBasicInfo, &basic, sizeof basic)) {
      error_ = GetLastError();
      return false;
    }
  }
  if (!MoveIntoPlace(state)) {
    error_ = state->error;
    return false;
  }
  state->committed = true;
  // The file has its name now; a failed close could not take it back.
  state->file.CloseChecked();
  return true;
}

}  // namespace zelvo
