// SPDX-License-Identifier: MIT
#include "core/new_size.h"

#include <cfloat>

// Wider intermediate precision (x87) or value-changing optimisations would
// give other sizes for the same file; refuse to build rather than differ.
// Fused multiply-add is kept out by -ffp-contract=off on this file's target.
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error \
    "float expressions must be evaluated in float (FLT_EVAL_METHOD 0); use SSE or a non-x87 target"
#endif
#if defined(__FAST_MATH__)
#error "-ffast-math changes the single-precision size rule"
#endif

namespace zelvo {

namespace {
// 0.0099999998, bit pattern 0x3C23D70A.
constexpr float kPercent = 0.01f;
// 2^31: every non-negative float below it truncates into an int32.
constexpr float kInt32Bound = 2147483648.0f;
}  // namespace

bool ScaleFactor(int32_t scalePercent, float *factor) {
  if (scalePercent < 0) {
    return false;
  }
  const float percent = static_cast<float>(scalePercent);
  *factor = percent * kPercent;
  return true;
}

bool ScaleSide(int32_t side, float factor, int32_t *newSide) {
  if (side < 0 || !(factor >= 0.0f)) {
    return false;
  }
  const float scaled = static_cast<float>(side) * factor;
  if (!(scaled < kInt32Bound)) {
    return false;
  }
  *newSide = static_cast<int32_t>(scaled);
  return true;
}

uint64_t ScaleSideWide(int32_t side, float factor) {
  if (side < 0 || !(factor >= 0.0f)) {
    return 0;
  }
  // At most 2^31 * 2^25 (INT32_MAX percent): far inside a uint64.
  return static_cast<uint64_t>(static_cast<float>(side) * factor);
}

}  // namespace zelvo
