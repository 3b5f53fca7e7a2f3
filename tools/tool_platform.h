// SPDX-License-Identifier: MIT
// What the tool needs from the operating system beyond BitmapResize: file
// names, terminals, CPUs and interrupts, each behind one plain function.
#ifndef ZELVO_TOOLS_TOOL_PLATFORM_H
#define ZELVO_TOOLS_TOOL_PLATFORM_H

#include <cstdint>
#include <string>

#include "ZelvoResizer.h"

namespace zelvo_tool {

using PathString = std::basic_string<ZelvoPathChar>;

// UTF-8 to the library's path form; false for bytes that are not UTF-8.
bool ToPathString(const std::string &utf8, PathString *out);

// A character that separates a path's components: '/', and on Windows '\\'.
inline bool IsPathSeparator(char c) {
#if defined(_WIN32)
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// The last component of a path: what follows the last separator (and, on
// Windows, a drive's colon). Empty when the path ends in a separator.
std::string FileNamePart(const std::string &path);

// FOLDER joined with a file name, without doubling a separator.
std::string JoinPath(const std::string &folder, const std::string &name);

// The key under which two output names collide: the name itself, or on
// Windows, whose file names ignore case, the name in upper case.
std::string CollisionKey(const std::string &name);

// Whether anything (a dangling symbolic link included) has this name.
bool PathExists(const std::string &path);
bool IsFolder(const std::string &path);
// The size of a file, or 0 when it cannot be found.
uint64_t FileSize(const std::string &path);

bool StandardErrorIsTerminal();

// CPUs this process may run on (its affinity mask where there is one).
unsigned UsableCpuCount();

// SIGINT, SIGTERM and SIGHUP (Ctrl-C, Ctrl-Break and closing the console
// on Windows) only set a flag from now on; on POSIX a second one ends the
// process at once with status 130, and SIGPIPE is ignored. A signal the
// process was started ignoring stays ignored. On POSIX a blocking read in
// the thread that takes the signal returns early: the batch blocks the
// signals around starting its other threads, so that thread is the one
// reading the names.
void CatchInterrupts();
bool Interrupted();
void BlockInterrupts();
void UnblockInterrupts();

}  // namespace zelvo_tool

#endif
