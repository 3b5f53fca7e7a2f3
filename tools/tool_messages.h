// SPDX-License-Identifier: MIT
// The one line on standard error for a file that could not be resized,
// worded the same in both forms of the tool.
#ifndef ZELVO_TOOLS_TOOL_MESSAGES_H
#define ZELVO_TOOLS_TOOL_MESSAGES_H

#include <cstdint>
#include <string>

namespace zelvo_tool {

// The line for a BitmapResize status other than done, ending in a newline.
// source and destination are the names as the user gave them;
// destinationFile is the file the library was asked to write, looked at to
// tell what a failed write left there.
std::string FailureLine(const std::string &source, const std::string &destination, int32_t percent,
                        int32_t status, const std::string &destinationFile);

// "zelvo-resize: NAME: WHY\n", NAME quoted when it holds control characters.
std::string FileLine(const std::string &name, const std::string &why);

}  // namespace zelvo_tool

#endif
