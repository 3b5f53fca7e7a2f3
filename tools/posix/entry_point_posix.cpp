// SPDX-License-Identifier: MIT
#include "entry_point.h"

// The arguments are the bytes the system gives, read as UTF-8.
int main(int argc, char **argv) {
  return zelvo_tool::Run(argc, argv);
}
