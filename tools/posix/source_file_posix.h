// SPDX-License-Identifier: MIT
// Opening a source relative to a folder's descriptor, for the walk of -r.
#ifndef ZELVO_TOOLS_POSIX_SOURCE_FILE_POSIX_H
#define ZELVO_TOOLS_POSIX_SOURCE_FILE_POSIX_H

#include "source_file.h"

namespace zelvo_tool {

// Opens name in folder (AT_FDCWD: the working folder) as
// SourceFile::OpenNamed does, a link followed.
SourceKind OpenSourceIn(int folder, const char *name, SourceFile *file);

}  // namespace zelvo_tool

#endif
