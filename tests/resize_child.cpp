// SPDX-License-Identifier: MIT
// zelvo_resize_child SOURCE DESTINATION PERCENT: prints the status of one
// resize and the errno it left. Tests run it where the resize needs a
// process of its own, such as one with a fault-injecting library preloaded.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "test_support.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fputs("usage: zelvo_resize_child SOURCE DESTINATION PERCENT\n", stderr);
    return 2;
  }
  const zelvo_test::PathString source = zelvo_test::ToPathString(argv[1]);
  const zelvo_test::PathString destination = zelvo_test::ToPathString(argv[2]);
  // errno read right after the call, before anything else can set it.
  const int32_t status =
      BitmapResize(source.c_str(), destination.c_str(), static_cast<int32_t>(std::atol(argv[3])));
  const int error = errno;
  std::printf("%d %d\n", static_cast<int>(status), error);
  return 0;
}
