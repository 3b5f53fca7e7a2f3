// SPDX-License-Identifier: MIT
// Rows enlarged to exactly twice their width, with NEON: 32 destination
// pixels from 16 source pixels a step, the pixels loaded with their three
// bytes apart, each byte zipped with itself and stored interleaved again;
// no map to read. On plain ARMv7 builds this file is compiled for NEON.
#include "arm/stretch_arm.h"

#if defined(ZELVO_STRETCH_NEON)

#include <arm_neon.h>

#include "core/stretch_kernel.h"

namespace zelvo {

void StretchRowDoublingNeon(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  size_t column = 0;
  // A step reads the 48 bytes of its 16 source pixels.
  for (; column + 32 <= columns && 3 * (column / 2) + 48 <= readable; column += 32) {
    const uint8x16x3_t pixels = vld3q_u8(from + 3 * (column / 2));
    uint8x16x3_t low;
    uint8x16x3_t high;
    for (int channel = 0; channel < 3; ++channel) {
      const uint8x16x2_t twice = vzipq_u8(pixels.val[channel], pixels.val[channel]);
      low.val[channel] = twice.val[0];
      high.val[channel] = twice.val[1];
    }
    uint8_t *made = to + 3 * column;
    vst3q_u8(made, low);
    vst3q_u8(made + 48, high);
  }
  // The plain loop takes at least one column; a row of whole steps has
  // none left.
  if (column < columns) {
    StretchRowPortable(from, map + column, columns - column, to + 3 * column);
  }
}

}  // namespace zelvo

#endif
