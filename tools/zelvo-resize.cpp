// SPDX-License-Identifier: MIT
// zelvo-resize: resize 24-bit BMP files, one (SOURCE DESTINATION PERCENT)
// or many into a folder (-p PERCENT -o FOLDER SOURCE...).
#include <cstdio>
#include <exception>

#include "batch_runner.h"
#include "entry_point.h"
#include "single_file.h"
#include "tool_arguments.h"

#ifndef ZELVO_RESIZER_VERSION
#define ZELVO_RESIZER_VERSION "unknown"
#endif

namespace zelvo_tool {

namespace {

int RunCommandLine(int argc, char **argv) {
  CommandLine line;
  if (const int status = ParseCommandLine(argc, argv, &line)) {
    return status;
  }
  switch (line.action) {
    case ToolAction::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case ToolAction::kVersion:
      std::printf("zelvo-resize %s\n", ZELVO_RESIZER_VERSION);
      return 0;
    case ToolAction::kSingleFile:
      return RunSingleFile(line.single);
    case ToolAction::kBatch:
      break;
  }
  return RunBatch(line.batch);
}

}  // namespace

// The tool calls no throwing form of std::filesystem and catches
// std::system_error where it starts a thread; what the standard library may
// still throw (std::bad_alloc) ends the run here with a line, never through
// std::terminate. Each thread's body catches it in the same way.
int Run(int argc, char **argv) {
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "zelvo-resize: %s\n", error.what());
    return 1;
  }
}

}  // namespace zelvo_tool
