// SPDX-License-Identifier: MIT
// Windows paths made once into the form every later call is given: absolute,
// so a change of the process's current folder during a call moves nothing,
// and in the \\?\ form where the system's MAX_PATH limit would otherwise
// refuse the path or a temporary name built beside it. No windows.h here:
// the portable path conversion includes this.
#ifndef ZELVO_RESIZE_WINDOWS_LONG_PATH_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_LONG_PATH_WINDOWS_H

#include <cstddef>
#include <string>

namespace zelvo {

// The most a temporary name adds to the length of the path it is made
// beside: a leading dot and the suffix (see temporary_name_windows.h).
constexpr size_t kTemporaryNameGrowth = 48;

// The process's current folder, read once, to resolve every path of a
// call against (GetCurrentDirectoryW). False when it cannot be read.
bool CurrentFolder(std::wstring *folder);

// How a path names its file, as the system tells the forms apart.
enum class WindowsPathForm {
  kFull,           // C:\name, \\server\share\name, \\.\device: nothing to resolve against
  kExtended,       // \\?\...: the system's own form, taken as it is
  kRooted,         // \name: on the current folder's drive or share
  kDriveRelative,  // D:name: in drive D's own current folder
  kRelative,       // name: in the current folder
};
WindowsPathForm FormOf(const std::wstring &path);

// path made absolute as GetFullPathNameW makes it, with folder (from
// CurrentFolder; empty when there is none) standing for the current folder,
// which is not read again: a host's other threads (a file dialog) may change
// it at any moment. "D:name" on folder's drive is in folder too; on another
// drive it is in that drive's own current folder, as the system keeps it.
// A reserved device name (NUL, COM1) stays the device. A path already in
// the \\?\ namespace is kept as given. The \\?\ form is used when the
// result, or a temporary name beside it, would reach MAX_PATH. False when
// the system cannot resolve it (an empty path, one too long even so, a
// relative one with no folder), with GetLastError() telling why.
bool ToAbsoluteWindowsPathIn(const std::wstring &path, const std::wstring &folder,
                             std::wstring *absolute);

// The same against the current folder as it is now.
bool ToAbsoluteWindowsPath(const std::wstring &path, std::wstring *absolute);

// The \\?\ form of an absolute path (\\?\UNC\server\share for a share); a
// path already in the \\?\ or the device (\\.\) namespace is unchanged.
std::wstring ExtendedLengthForm(const std::wstring &absolute);

// Whether the path is in the device namespace, \\.\: where GetFullPathNameW
// puts NUL, CON, COM1 and the like, and where pipes are named.
bool InDeviceNamespace(const std::wstring &absolute);

// Whether the path names a device or a pipe rather than a file: \\.\NAME
// (NUL, COM1, CONOUT$) or \\.\pipe\NAME. The device namespace also
// reaches files (\\.\C:\photo.bmp), which this is false for.
bool NamesDevice(const std::wstring &absolute);

// Where the last component of an absolute path starts.
size_t LastComponentStart(const std::wstring &absolute);

// Whether the last component of an absolute path names an alternate data
// stream ("photo.bmp:thumb", "photo.bmp::$DATA").
bool NamesDataStream(const std::wstring &absolute);

// The path of the file an open handle (a HANDLE) names, links followed, in
// the \\?\ form: by drive letter, or by the volume's GUID path for a volume
// mounted without one. False when the system gives neither.
bool FinalPathOfHandle(void *file, std::wstring *path);

}  // namespace zelvo

#endif
