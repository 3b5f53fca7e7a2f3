// SPDX-License-Identifier: MIT
// consumer SOURCE DESTINATION: resizes SOURCE to half its size through an
// installed ZelvoResizer.
#include <ZelvoResizer.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 3 || fnZelvoResizer() != 42) {
    return 2;
  }
  // The test passes ASCII paths; widen them unit by unit.
  const std::string source = argv[1];
  const std::string destination = argv[2];
  const std::basic_string<ZelvoPathChar> source16(source.begin(), source.end());
  const std::basic_string<ZelvoPathChar> destination16(destination.begin(), destination.end());
  const int32_t status = BitmapResize(source16.c_str(), destination16.c_str(), 50);
  if (status != ZELVO_STATUS_DONE) {
    std::fprintf(stderr, "resize failed with status %d\n", static_cast<int>(status));
    return 1;
  }
  return 0;
}
