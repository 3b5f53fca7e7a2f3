// SPDX-License-Identifier: MIT
#include "test_support.h"

namespace zelvo_test {

// Both converted strings are temporaries that live until BitmapResize returns its status, which is
// passed on.
int32_t Resize(const fs::path &source, const fs::path &destination, int32_t percent) {
  return BitmapResize(ToPathString(source).c_str(), ToPathString(destination).c_str(), percent);
}

}  // namespace zelvo_test
