// SPDX-License-Identifier: MIT
// zelvo_resize_child SOURCE DESTINATION PERCENT: prints the status of one
// resize. Tests run it where the resize needs a process of its own, such as
// one with a fault-injecting library preloaded.
#include <cstdio>
#include <cstdlib>

#include "test_support.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: zelvo_resize_child SOURCE DESTINATION PERCENT\n", stderr);
    return 2;
  }
  const int32_t status =
      zelvo_test::Resize(argv[1], argv[2], static_cast<int32_t>(std::atol(argv[3])));
  std::printf("%d\n", static_cast<int>(status));
  return 0;
}
