// SPDX-License-Identifier: MIT
// The tool's run from its arguments in UTF-8, which each system's entry
// point hands over: main on POSIX systems, wmain on Windows.
#ifndef ZELVO_TOOLS_ENTRY_POINT_H
#define ZELVO_TOOLS_ENTRY_POINT_H

namespace zelvo_tool {

// The exit status of the whole run.
int Run(int argc, char **argv);

}  // namespace zelvo_tool

#endif
