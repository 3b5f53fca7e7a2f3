// SPDX-License-Identifier: MIT
// zelvo-resize: resize 24-bit BMP files, one (SOURCE DESTINATION PERCENT)
// or many into a folder (-p PERCENT -o FOLDER SOURCE...).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../resize/file/unicode.h"
#include "batch_runner.h"
#include "single_file.h"
#include "tool_arguments.h"

#ifndef ZELVO_RESIZER_VERSION
#define ZELVO_RESIZER_VERSION "unknown"
#endif

namespace {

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

}  // namespace

#if defined(_WIN32)
// The narrow argv of Windows is in the ANSI code page and loses any name
// outside it; take the wide command line instead.
int wmain(int argc, wchar_t **argv) {
  std::vector<std::string> arguments(static_cast<size_t>(argc));
  std::vector<char *> pointers;
  for (int i = 0; i < argc; ++i) {
    // UTF-8 in between, so both platforms share one argument path.
    if (!zelvo::AppendUtf16AsUtf8(argv[i], &arguments[static_cast<size_t>(i)])) {
      return zelvo_tool::UsageError("file names must be valid UTF-16");
    }
    pointers.push_back(&arguments[static_cast<size_t>(i)][0]);
  }
  pointers.push_back(nullptr);
  return Run(argc, pointers.data());
}
#else
int main(int argc, char **argv) {
  return Run(argc, argv);
}
#endif
