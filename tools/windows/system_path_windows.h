// SPDX-License-Identifier: MIT
// The form in which the tool's own Windows calls (attributes, folders made,
// the walk, lists of names) take a path: the library's absolute form, in
// \\?\ where MAX_PATH would otherwise refuse it, so the tool reaches every
// path the library does.
#ifndef ZELVO_TOOLS_WINDOWS_SYSTEM_PATH_WINDOWS_H
#define ZELVO_TOOLS_WINDOWS_SYSTEM_PATH_WINDOWS_H

#include <string>

namespace zelvo_tool {

// path (UTF-8) made absolute by the library's path builder; false with the
// reason in why when it is not UTF-8 or the system cannot resolve it.
bool ToSystemPath(const std::string &path, std::wstring *systemPath, std::string *why);

// A folder's system path joined with a name inside it.
std::wstring JoinSystemPath(const std::wstring &folder, const wchar_t *name);

}  // namespace zelvo_tool

#endif
