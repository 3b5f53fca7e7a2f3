// SPDX-License-Identifier: MIT
// The command line of zelvo-resize, read by one parser (getopt_long) for
// both forms: which form it is, and its options and operands.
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

// A whole number from 0 to INT32_MAX, optionally followed by one %; false
// with the reason, worded for a message, in why.
bool ParsePercent(const char *text, int32_t *percent, std::string *why);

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

struct SingleFileOptions {
  std::string source;       // "-" is standard input
  std::string destination;  // "-" is standard output
  int32_t percent;
  bool force;  // write an image to standard output even on a terminal
};

enum class ToolAction { kSingleFile, kBatch, kHelp, kVersion };

struct CommandLine {
  ToolAction action;
  SingleFileOptions single;  // kSingleFile
  BatchOptions batch;        // kBatch
};

// Reads the whole command line: the form is the batch form when any of its
// options (-p, -o, -j, -f, -0, -r, -q, --overwrite) is given, and the
// single-file form otherwise. Before any "--", an argument that is a minus
// sign and digits (-50, -50%, -0) is an operand, a negative PERCENT, in the
// single-file form; in the batch form it is read as options, so -0 there is
// --null. Returns 0, or 2 after printing why the line is wrong. Checks the
// arguments themselves, not the files they name.
int ParseCommandLine(int argc, char **argv, CommandLine *line);

}  // namespace zelvo_tool

#endif
