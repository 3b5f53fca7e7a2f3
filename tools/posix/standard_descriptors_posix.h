// SPDX-License-Identifier: MIT
// Standard input, output and error made sure of before anything else is
// opened: a descriptor the tool or the library opens later never takes
// number 0, 1 or 2, so no line meant for standard error lands in a file.
#ifndef ZELVO_TOOLS_POSIX_STANDARD_DESCRIPTORS_POSIX_H
#define ZELVO_TOOLS_POSIX_STANDARD_DESCRIPTORS_POSIX_H

namespace zelvo_tool {

// Opens /dev/null as each of descriptors 0, 1 and 2 that is closed, as
// setuid programs and coreutils do. False when one cannot be opened.
bool OpenClosedStandardDescriptors();

// Whether descriptor fd (0, 1 or 2) was closed when the tool started: "-"
// for standard input or output then fails, as if it were still closed.
bool StandardDescriptorWasClosed(int fd);

}  // namespace zelvo_tool

#endif
