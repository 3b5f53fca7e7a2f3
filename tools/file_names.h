// SPDX-License-Identifier: MIT
// File names as the tool handles them: UTF-8 on the command line, the
// library's UTF-16 form for the resize, and the system's rules for
// separators, case and lookups. What differs by system is implemented
// once per system, in posix/ and windows/.
#ifndef ZELVO_TOOLS_FILE_NAMES_H
#define ZELVO_TOOLS_FILE_NAMES_H

#include <cstdint>
#include <string>

#include "ZelvoResizer.h"

namespace zelvo_tool {

using PathString = std::basic_string<ZelvoPathChar>;

// UTF-8 to the library's path form; false for bytes that are not UTF-8.
bool ToPathString(const std::string &utf8, PathString *out);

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
// The size of a file, or 0 when it cannot be found.
uint64_t FileSize(const std::string &path);

}  // namespace zelvo_tool

#endif
