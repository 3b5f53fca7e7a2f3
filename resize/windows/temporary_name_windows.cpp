// SPDX-License-Identifier: MIT
#include "windows/temporary_name_windows.h"

#include <cwchar>

#include "file/unicode.h"
#include "windows/long_path_windows.h"

namespace zelvo {

namespace {

// MAX_PATH, without windows.h.
constexpr size_t kMaxPath = 260;

// How much of name the temporary name keeps: a surrogate pair cut in two
// is no name the library accepts, and some file servers refuse it.
size_t KeptUnits(const std::wstring &name) {
  if (name.size() <= kKeptNameUnits) {
    return name.size();
  }
  const bool splitsPair = IsHighSurrogate(static_cast<uint32_t>(name[kKeptNameUnits - 1]) & 0xFFFF);
  return splitsPair ? kKeptNameUnits - 1 : kKeptNameUnits;
}

}  // namespace

std::wstring TemporaryPathBeside(const std::wstring &target, unsigned long process,
                                 unsigned long serial, uint64_t ticks) {
  wchar_t suffix[kTemporaryNameGrowth];
  std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lu.%lu.%llx.tmp", process, serial,
                static_cast<unsigned long long>(ticks));
  const size_t start = LastComponentStart(target);
  const std::wstring name = target.substr(start);
  std::wstring temporary =
      target.substr(0, start) + L"." + name.substr(0, KeptUnits(name)) + suffix;
  return temporary.size() >= kMaxPath ? ExtendedLengthForm(temporary) : temporary;
}

}  // namespace zelvo
