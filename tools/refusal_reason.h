// SPDX-License-Identifier: MIT
// Why the library refused a source (status 2 or 3), in the words of a
// message: the library's own judgement of the file's start, read again.
#ifndef ZELVO_TOOLS_REFUSAL_REASON_H
#define ZELVO_TOOLS_REFUSAL_REASON_H

#include <cstdint>
#include <string>

namespace zelvo_tool {

// The reason for a status of 2 or 3 at percent, from the start of the file
// sourceFile, read again, or when that is empty (standard input) from
// sourceStart, the first bytes the library was given, and the stream's
// length where it is known (null otherwise).
std::string RefusalReason(const std::string &sourceFile, const std::string &sourceStart,
                          const uint64_t *streamLength, int32_t status, int32_t percent);

// The reason for a status of 2 or 3 from a source that cannot be read
// again (a stream the library opened by name, or any file without /proc to
// hand the library the one the tool opened): what the status alone says.
std::string UnreadRefusal(int32_t status);

}  // namespace zelvo_tool

#endif
