// SPDX-License-Identifier: MIT
// zelvo-resize: resize 24-bit BMP files, one (SOURCE DESTINATION PERCENT)
// or many into a folder (-p PERCENT -o FOLDER SOURCE...).
#include <cstdio>
#include <cstring>

#include "batch_runner.h"
#include "entry_point.h"
#include "single_file.h"
#include "tool_arguments.h"

#ifndef ZELVO_RESIZER_VERSION
#define ZELVO_RESIZER_VERSION "unknown"
#endif

namespace zelvo_tool {

int Run(int argc, char **argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(zelvo_tool::kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zelvo-resize %s\n", ZELVO_RESIZER_VERSION);
    return 0;
  }
  if (!zelvo_tool::IsBatchForm(argc, argv)) {
    return zelvo_tool::RunSingleFile(argc, argv);
  }
  zelvo_tool::BatchOptions options;
  const int status = zelvo_tool::ParseBatchArguments(argc, argv, &options);
  if (status != 0) {
    return status;
  }
  return zelvo_tool::RunBatch(options);
}

}  // namespace zelvo_tool
