// SPDX-License-Identifier: MIT
#include "file/native_path.h"

#include <cstdint>
#include <new>

#include "file/named_descriptors.h"
#include "file/unicode.h"
#if defined(_WIN32)
#include "windows/long_path_windows.h"
#endif

namespace zelvo {

namespace {

// path as the system's own form takes it, not yet resolved on Windows: 0,
// or the code for why it cannot be.
SystemError Converted(const ZelvoPathChar *path, NativePath *native) {
  if (path == nullptr) {
    return SystemErrorOf(FoundError::kNullPath);
  }
  native->clear();
#if defined(_WIN32)
  // The wide calls take UTF-16 as it is; only refuse what is not UTF-16.
  for (const ZelvoPathChar *p = path; *p != 0; ++p) {
    const uint32_t unit = static_cast<uint32_t>(*p) & 0xFFFF;
    if (IsHighSurrogate(unit) && IsLowSurrogate(static_cast<uint32_t>(p[1]) & 0xFFFF)) {
      native->push_back(*p++);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      return SystemErrorOf(FoundError::kNotUtf16);
    }
    native->push_back(*p);
  }
#else
  if (!AppendUtf16AsFileName(path, native)) {
    return SystemErrorOf(FoundError::kNotUtf16);
  }
#endif
  return 0;
}

// On Windows a converted path is made absolute against folder (the current
// folder, read once), so that no later step depends on the current folder.
SystemError Resolved(SystemError converted, const NativePath &folder, NativePath *native) {
#if defined(_WIN32)
  if (converted == 0 && !ToAbsoluteWindowsPathIn(*native, folder, native)) {
    return LastSystemError();
  }
#else
  static_cast<void>(folder);
  static_cast<void>(native);
#endif
  return converted;
}

// The folder relative paths are resolved against; empty where there is
// none to read, or no need.
NativePath FolderToResolveIn() {
  NativePath folder;
#if defined(_WIN32)
  if (!CurrentFolder(&folder)) {
    folder.clear();
  }
#endif
  return folder;
}

}  // namespace

bool ToNativePath(const ZelvoPathChar *path, NativePath *native, SystemError *error) noexcept {
  try {
    const SystemError converted = Converted(path, native);
    *error = Resolved(converted, converted == 0 ? FolderToResolveIn() : NativePath(), native);
  } catch (const std::bad_alloc &) {
    *error = SystemErrorOf(FoundError::kNoMemory);
  }
  return *error == 0;
}

void ToCallPaths(const ZelvoPathChar *source, const ZelvoPathChar *destination,
                 CallPaths *paths) noexcept {
  try {
    paths->sourceError = Converted(source, &paths->source);
    paths->destinationError = Converted(destination, &paths->destination);
    const NativePath folder = FolderToResolveIn();
    paths->sourceError = Resolved(paths->sourceError, folder, &paths->source);
    paths->destinationError = Resolved(paths->destinationError, folder, &paths->destination);
    // Before anything is opened: a name for a descriptor closed now would
    // otherwise reach the first one this call opens.
    if (paths->sourceError == 0) {
      paths->sourceError = ClosedDescriptorNamed(paths->source);
    }
    if (paths->destinationError == 0) {
      paths->destinationError = ClosedDescriptorNamed(paths->destination);
    }
  } catch (const std::bad_alloc &) {
    paths->sourceError = SystemErrorOf(FoundError::kNoMemory);
    paths->destinationError = SystemErrorOf(FoundError::kNoMemory);
  }
}

}  // namespace zelvo
