// SPDX-License-Identifier: MIT
// The command line of zelvo-resize: which form it is, and the batch form's
// options.
#ifndef ZELVO_TOOLS_TOOL_ARGUMENTS_H
#define ZELVO_TOOLS_TOOL_ARGUMENTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace zelvo_tool {

extern const char kUsage[];

// Prints why, the synopsis and where to find the whole help on standard
// error; returns exit status 2.
int UsageError(const std::string &why);

// Prints "zelvo-resize: why" alone, for arguments that are well formed but
// name something unusable (FOLDER missing); returns exit status 2.
int ArgumentError(const std::string &why);

// A whole number in the int32 range, optionally followed by one %.
bool ParsePercent(const char *text, int32_t *percent);

// True when the command line uses any of the batch form's options before a
// "--"; otherwise it is the single-file form. A negative number such as
// "-0" is a PERCENT there, not the -0 option.
bool IsBatchForm(int argc, char **argv);

struct BatchOptions {
  int32_t percent;
  std::string outputFolder;
  unsigned jobs;  // 0: one per usable CPU
  std::vector<std::string> lists;
  bool nulSeparated;
  bool overwrite;
  bool quiet;
  bool recursive;  // a SOURCE folder is walked
  std::vector<std::string> sources;
};

// Fills options from the batch form's command line, or prints why it is
// wrong and returns 2. Checks only the arguments themselves, not the files.
int ParseBatchArguments(int argc, char **argv, BatchOptions *options);

}  // namespace zelvo_tool

#endif
