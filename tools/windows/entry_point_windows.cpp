// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include "../resize/file/unicode.h"
#include "entry_point.h"
#include "tool_arguments.h"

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
  return zelvo_tool::Run(argc, pointers.data());
}
