// SPDX-License-Identifier: MIT
#include "entry_point.h"
#include "posix/standard_descriptors_posix.h"

// The arguments are the bytes the system gives, read as UTF-8.
int main(int argc, char **argv) {
  // Before any other open: with a standard descriptor closed, the first
  // file opened would take its number and receive the lines meant for it.
  if (!zelvo_tool::OpenClosedStandardDescriptors()) {
    return 2;
  }
  return zelvo_tool::Run(argc, argv);
}
