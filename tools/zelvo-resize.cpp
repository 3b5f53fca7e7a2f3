// SPDX-License-Identifier: MIT
// zelvo-resize: resize 24-bit BMP files, one (SOURCE DESTINATION PERCENT)
// or many into a folder (-p PERCENT -o FOLDER SOURCE...).
#include <cstdio>

#include "batch_runner.h"
#include "entry_point.h"
#include "single_file.h"
#include "tool_arguments.h"

#ifndef ZELVO_RESIZER_VERSION
#define ZELVO_RESIZER_VERSION "unknown"
#endif

namespace zelvo_tool {

int Run(int argc, char **argv) {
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

}  // namespace zelvo_tool
