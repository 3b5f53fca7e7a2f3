// SPDX-License-Identifier: MIT
#include "windows/system_path_windows.h"

#include <windows.h>

#include "../resize/windows/long_path_windows.h"
#include "file_names.h"

namespace zelvo_tool {

// Turns a UTF-8 name wide, then absolute, each step failing with its own reason in why; the walk
// joins the result with * to list a folder.
bool ToSystemPath(const std::string &path, std::wstring *systemPath, std::string *why) {
  PathString wide;
  if (!ToPathString(path, &wide)) {
    *why = "the name is not valid UTF-8";
    return false;
  }
  if (!zelvo::ToAbsoluteWindowsPath(wide, systemPath)) {
    *why = wide.empty() ? std::string("the name is empty")
                        : "the system cannot resolve the name (system error " +
                              std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

std::wstring JoinSystemPath(const std::wstring &folder, const wchar_t *name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
    return folder + name;
  }
  return folder + L"\\" + name;
}

}  // namespace zelvo_tool
