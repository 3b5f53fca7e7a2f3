// SPDX-License-Identifier: MIT
// The name of the new file that is written beside a destination and then
// takes its name. No windows.h here: the path tests include this.
#ifndef ZELVO_RESIZE_WINDOWS_TEMPORARY_NAME_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_TEMPORARY_NAME_WINDOWS_H

#include <cstdint>
#include <string>

namespace zelvo {

// Of the destination's name, in its temporary file's name.
constexpr size_t kKeptNameUnits = 64;

// In target's folder: a dot, the start of target's name (at most
// kKeptNameUnits units, never half a surrogate pair), then the process,
// serial and tick count, and ".tmp". target is absolute (see
// long_path_windows.h); the result is in the \\?\ form when it would reach
// MAX_PATH.
std::wstring TemporaryPathBeside(const std::wstring &target, unsigned long process,
                                 unsigned long serial, uint64_t ticks);

}  // namespace zelvo

#endif
