// SPDX-License-Identifier: MIT
// The batch's guards on Windows: what a name leads to, handles and CPUs.
#include <windows.h>

#include <climits>
#include <thread>

#include "../resize/windows/long_path_windows.h"
#include "batch_guards.h"
#include "windows/system_path_windows.h"

namespace zelvo_tool {

PathKind KindOfPath(const std::string &path) {
  std::wstring systemPath;
  std::string why;
  if (!ToSystemPath(path, &systemPath, &why)) {
    return PathKind::kUnknown;
  }
  // NUL, CON, COM1 and pipes, as the library tells them apart.
  if (zelvo::NamesDevice(systemPath)) {
    return PathKind::kOther;
  }
  const DWORD attributes = GetFileAttributesW(systemPath.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kNothing
                                                                          : PathKind::kUnknown;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kFile;
}

bool OutOfDescriptors(std::string *) {
  return false;  // handles run out only with memory
}

unsigned JobsTheDescriptorLimitAllows() {
  return UINT_MAX;
}

unsigned UsableCpuCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace zelvo_tool
