// SPDX-License-Identifier: MIT
// Size arithmetic on values taken from files. Everything is done in 64 bits
// and checked against an explicit limit by dividing before multiplying, so a
// hostile header can never wrap a size around to something small.
#ifndef ZELVO_RESIZE_CORE_CHECKED_SIZE_H
#define ZELVO_RESIZE_CORE_CHECKED_SIZE_H

#include <cstdint>

namespace zelvo {

// *out = a * b when the product is at most limit.
inline bool CheckedMultiply(uint64_t a, uint64_t b, uint64_t limit, uint64_t *out) {
  if (a != 0 && b > limit / a) {
    return false;
  }
  *out = a * b;
  return true;
}

// *out = a + b when the sum is at most limit.
inline bool CheckedAdd(uint64_t a, uint64_t b, uint64_t limit, uint64_t *out) {
  if (a > limit || b > limit - a) {
    return false;
  }
  *out = a + b;
  return true;
}

}  // namespace zelvo

#endif
