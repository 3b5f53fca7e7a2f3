// Windows implementation of the destination's replace, on the
// wide-character calls only. windows.h stays in this file: its GDI macros
// (BI_RGB and friends) would collide with the bitmap records.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "file/destination_replace.h"

namespace zelvo {

namespace {

// Larger transfers are split: one WriteFile moves a DWORD.
constexpr size_t kMaxTransfer = size_t{1} << 30;
// Of the destination's name, in its temporary file's name.
constexpr size_t kKeptNameUnits = 64;

// Attributes a replacement carries over. Read-only never gets here (such a
// destination is refused); compression, encryption and sparseness belong to
// how the old file was stored, not to what it says.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Closes on scope exit unless released; CloseChecked reports the close.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) {
      CloseHandle(handle_);
    }
  }
  OwnedHandle(const OwnedHandle &) = delete;
  OwnedHandle &operator=(const OwnedHandle &) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  bool CloseChecked() {
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

bool WriteChunks(HANDLE file, const uint8_t *data, size_t size) {
  while (size > 0) {
    const DWORD asked = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    DWORD written = 0;
    if (!WriteFile(file, data, asked, &written, nullptr) || written == 0) {
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool WriteAll(HANDLE file, const uint8_t *head, size_t headSize, const uint8_t *body,
              size_t bodySize) {
  return WriteChunks(file, head, headSize) && WriteChunks(file, body, bodySize);
}

// Where the last component of a path starts: after its last separator, or
// after the drive of a drive-relative path such as "D:out.bmp".
size_t NameStart(const std::wstring &path) {
  const size_t separator = path.find_last_of(L"\\/");
  if (separator != std::wstring::npos) {
    return separator + 1;
  }
  return path.size() >= 2 && path[1] == L':' ? 2 : 0;
}

// A name nobody else picks at the same moment, in the target's folder;
// CREATE_NEW settles any clash. Only the start of the target's name is
// kept, so a name near the length limit still leaves room for the suffix.
std::wstring TemporaryName(const std::wstring &target) {
  static std::atomic<unsigned long> counter{0};
  const unsigned long serial = counter.fetch_add(1, std::memory_order_relaxed);
  wchar_t suffix[80];
  std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu.%lu.%llx.tmp",
                static_cast<unsigned long>(GetCurrentProcessId()), serial,
                static_cast<unsigned long long>(GetTickCount64()));
  const size_t start = NameStart(target);
  return target.substr(0, start) + L"." + target.substr(start, kKeptNameUnits) + suffix;
}

// The file a path finally names, symbolic links followed, from an open
// handle to it. False keeps the path as given.
bool FinalPath(HANDLE file, std::wstring *resolved) {
  std::wstring name(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(file, &name[0], static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      return false;
    }
    if (length < name.size()) {
      name.resize(length);
      *resolved = name;
      return true;
    }
    name.assign(length, L'\0');
  }
  return false;
}

// While marked, the file goes when its last handle closes, however the
// process ends.
bool MarkForDeletion(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

bool ReplaceRegularFile(const std::wstring &target, DWORD existingAttributes, const uint8_t *head,
                        size_t headSize, const uint8_t *body, size_t bodySize) {
  std::wstring temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = TemporaryName(target);
    created = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  OwnedHandle file(created);
  if (!file.valid()) {
    return false;
  }
  // Windows has no nameless file; the nearest is one the system removes if
  // the process is killed while writing it. The mark is lifted only once the
  // file is complete (a file system without it just keeps the name).
  const bool marked = MarkForDeletion(file.get(), true);
  bool ok = WriteAll(file.get(), head, headSize, body, bodySize);
  ok = ok && (!marked || MarkForDeletion(file.get(), false));
  ok = file.CloseChecked() && ok;
  if (ok && (existingAttributes & kKeptAttributes) != 0) {
    ok = SetFileAttributesW(temporary.c_str(), existingAttributes & kKeptAttributes) != 0;
  }
  ok = ok && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) {
    DeleteFileW(temporary.c_str());
  }
  return ok;
}

}  // namespace

bool ReplaceFileContents(const NativePath &path, const uint8_t *head, size_t headSize,
                         const uint8_t *body, size_t bodySize) {
  try {
    if (path.empty()) {
      return false;
    }
    // Opening for writing is the test a plain overwrite would meet: it fails
    // on a read-only file, a folder, or a file someone holds exclusively,
    // and opening an existing file changes nothing in it.
    OwnedHandle existing(CreateFileW(path.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.valid()) {
      return GetLastError() == ERROR_FILE_NOT_FOUND &&
             ReplaceRegularFile(path, 0, head, headSize, body, bodySize);
    }
    if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
      // A device or a pipe: there is no file to swap, so write into it.
      const bool written = WriteAll(existing.get(), head, headSize, body, bodySize);
      return existing.CloseChecked() && written;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // An administrator (or Wine running as root) may open a read-only file
    // for writing; the attribute is still the owner's word.
    if (!GetFileInformationByHandle(existing.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return false;
    }
    // The handle reached the file a symbolic link names; replace that one
    // and leave the link.
    std::wstring target = path;
    const DWORD linkAttributes = GetFileAttributesW(path.c_str());
    if (linkAttributes != INVALID_FILE_ATTRIBUTES &&
        (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !FinalPath(existing.get(), &target)) {
      return false;
    }
    existing.CloseChecked();
    return ReplaceRegularFile(target, information.dwFileAttributes, head, headSize, body, bodySize);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace zelvo
