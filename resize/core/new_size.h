// SPDX-License-Identifier: MIT
// The new width and height of a resize, in IEEE single precision exactly as
// the library promises: the same sizes on every CPU and compiler.
#ifndef ZELVO_RESIZE_CORE_NEW_SIZE_H
#define ZELVO_RESIZE_CORE_NEW_SIZE_H

#include <cstdint>

namespace zelvo {

// (float)scalePercent * 0.01f, rounded to float. False for a negative
// percentage, which has no meaning for a size.
bool ScaleFactor(int32_t scalePercent, float *factor);

// (int32)((float)side * factor), truncated toward zero. False when side is
// negative or the product does not fit an int32.
bool ScaleSide(int32_t side, float factor, int32_t *newSide);

// The same product where it passes an int32, to tell how large a refused
// size would be; 0 for a negative side or factor.
uint64_t ScaleSideWide(int32_t side, float factor);

}  // namespace zelvo

#endif
