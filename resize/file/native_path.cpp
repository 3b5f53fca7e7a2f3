// SPDX-License-Identifier: MIT
#include "file/native_path.h"

#include <cstdint>
#include <new>

#include "file/unicode.h"
#if defined(_WIN32)
#include "windows/long_path_windows.h"
#endif

namespace zelvo {

namespace {

// path as the system's own form takes it, not yet resolved on Windows.
PathStatus Converted(const ZelvoPathChar *path, NativePath *native) {
  if (path == nullptr) {
    return PathStatus::kInvalid;
  }
  native->clear();
#if defined(_WIN32)
  // The wide calls take UTF-16 as it is; only refuse what is not UTF-16.
  for (const ZelvoPathChar *p = path; *p != 0; ++p) {
    const uint32_t unit = static_cast<uint32_t>(*p) & 0xFFFF;
    if (IsHighSurrogate(unit) && IsLowSurrogate(static_cast<uint32_t>(p[1]) & 0xFFFF)) {
      native->push_back(*p++);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      return PathStatus::kInvalid;
    }
    native->push_back(*p);
  }
#else
  if (!AppendUtf16AsUtf8(path, native)) {
    return PathStatus::kInvalid;
  }
#endif
  return PathStatus::kOk;
}

// On Windows a converted path is made absolute against folder (the current
// folder, read once), so that no later step depends on the current folder.
PathStatus Resolved(PathStatus converted, const NativePath &folder, NativePath *native) {
#if defined(_WIN32)
  if (converted == PathStatus::kOk && !ToAbsoluteWindowsPathIn(*native, folder, native)) {
    return PathStatus::kInvalid;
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

PathStatus ToNativePath(const ZelvoPathChar *path, NativePath *native) noexcept {
  try {
    const PathStatus converted = Converted(path, native);
    return Resolved(converted, converted == PathStatus::kOk ? FolderToResolveIn() : NativePath(),
                    native);
  } catch (const std::bad_alloc &) {
    return PathStatus::kNoMemory;
  }
}

void ToCallPaths(const ZelvoPathChar *source, const ZelvoPathChar *destination,
                 CallPaths *paths) noexcept {
  try {
    paths->sourceStatus = Converted(source, &paths->source);
    paths->destinationStatus = Converted(destination, &paths->destination);
    const NativePath folder = FolderToResolveIn();
    paths->sourceStatus = Resolved(paths->sourceStatus, folder, &paths->source);
    paths->destinationStatus = Resolved(paths->destinationStatus, folder, &paths->destination);
  } catch (const std::bad_alloc &) {
    paths->sourceStatus = PathStatus::kNoMemory;
    paths->destinationStatus = PathStatus::kNoMemory;
  }
}

}  // namespace zelvo
