// Replacing a file's whole contents safely. One implementation per
// platform.
#ifndef ZELVO_RESIZE_FILE_DESTINATION_REPLACE_H
#define ZELVO_RESIZE_FILE_DESTINATION_REPLACE_H

#include <cstddef>
#include <cstdint>

#include "file/native_path.h"

namespace zelvo {

// Writes head then body as the whole new contents of path. A regular file
// (new or existing) is written to a new file in the same folder, nameless
// where the system allows, which takes the name only after every write
// succeeded, so on failure whatever was at path is left as it was and no
// temporary file stays. A replaced file keeps its permission bits (and on
// POSIX its owner where possible, user.* attributes and access ACL); a
// symbolic link keeps pointing where it did and the file it names is
// replaced, unless it is another user's link in a sticky, world-writable
// folder; an existing file that is not a regular file is written in place;
// a regular file the caller cannot open for writing is not replaced. Write
// signals (SIGPIPE, SIGXFSZ) make it return false instead of ending the
// process.
bool ReplaceFileContents(const NativePath &path, const uint8_t *head, size_t headSize,
                         const uint8_t *body, size_t bodySize);

}  // namespace zelvo

#endif
