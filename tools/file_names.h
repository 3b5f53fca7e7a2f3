// SPDX-License-Identifier: MIT
// File names as the tool handles them: UTF-8 on the command line, the
// library's UTF-16 form for the resize, and the system's rules for
// separators, case and lookups. What differs by system is implemented
// once per system, in posix/ and windows/.
#ifndef ZELVO_TOOLS_FILE_NAMES_H
#define ZELVO_TOOLS_FILE_NAMES_H

#include <cstdint>
#include <string>
#include <vector>

#include "ZelvoResizer.h"

namespace zelvo_tool {

using PathString = std::basic_string<ZelvoPathChar>;

// A name to the library's path form. On POSIX systems a name is any bytes:
// each byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80..U+DCFF, which the library turns back into that byte; false only
// for a NUL, which no name holds. On Windows the name is UTF-8 (the
// command line's UTF-16 turned into it): false for bytes that are not.
// The one conversion the tool makes, for the command line, the lists and
// the walk alike.
bool ToPathString(const std::string &name, PathString *out);

// A character that separates a path's components: '/', and on Windows '\\'.
bool IsPathSeparator(char c);

// Whether c ends the folder part of a path: a separator, and on Windows a
// drive's colon too.
bool EndsFolderPart(char c);

// What JoinPath puts between a folder and a name: "/", on Windows "\\".
extern const char kPathSeparator[];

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
// Whether both names reach one existing file (links followed): device and
// inode, or on Windows volume serial number and file index.
bool SameFile(const std::string &a, const std::string &b);
// The size of a file, or 0 when it cannot be found.
uint64_t FileSize(const std::string &path);
// Up to count bytes from the start of the regular file path into *bytes,
// and its size into *length; false when it is no regular file or cannot
// be read. Never waits on a FIFO or a device.
bool ReadFileStart(const std::string &path, size_t count, std::vector<uint8_t> *bytes,
                   uint64_t *length);

}  // namespace zelvo_tool

#endif
