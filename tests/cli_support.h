// SPDX-License-Identifier: MIT
// Running the command-line tool as a user runs it: by argument list, no
// shell quoting in the way, under the build's emulator when cross-built.
#ifndef ZELVO_TESTS_CLI_SUPPORT_H
#define ZELVO_TESTS_CLI_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace zelvo_test {

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

using Arguments = std::vector<std::string>;

// Runs the tool with standard output and error in files of the folder
// (removed again) and standard input from input when it is given. Lines
// of standard error end in "\n" on every system.
ToolRun RunTool(const Arguments &arguments, const TempFolder &folder, const fs::path &input = {});

// The emulator (if any), the tool and the arguments: a whole argv.
std::vector<std::string> ToolCommandLine(const Arguments &arguments);

// A file-system path as the tool takes it on its command line.
std::string Arg(const fs::path &path);

std::string Text(const fs::path &path);

// The system's words for an error code, as a message gives them: strerror
// on POSIX systems, FormatMessageW on Windows without its final ".\r\n".
std::string SystemText(uint32_t code);

// The codes for a missing file, and for a missing folder on its path.
extern const uint32_t kNoSuchFile;
extern const uint32_t kNoSuchFolder;

}  // namespace zelvo_test

#endif
