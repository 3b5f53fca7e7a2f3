// SPDX-License-Identifier: MIT
// Four destination pixels at a time: when the four source pixels lie in 16
// bytes of the source, one load of those bytes and one table lookup, its
// indices built from the map, make all twelve bytes. On plain ARMv7 builds
// only this file is compiled for NEON.
#include "arm/stretch_arm.h"

#if defined(ZELVO_STRETCH_NEON)

#include <arm_neon.h>

#include <cstring>

#include "core/stretch_kernel.h"

namespace zelvo {

namespace {

// The bytes of table at indices, 0 for an index past 15.
uint8x16_t LookUp(uint8x16_t table, uint8x16_t indices) {
#if defined(__aarch64__)
  return vqtbl1q_u8(table, indices);
#else
  uint8x8x2_t halves;
  halves.val[0] = vget_low_u8(table);
  halves.val[1] = vget_high_u8(table);
  return vcombine_u8(vtbl2_u8(halves, vget_low_u8(indices)),
                     vtbl2_u8(halves, vget_high_u8(indices)));
#endif
}

}  // namespace

void StretchRowNeon(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  // Byte 0 of each map entry, three times, then none; and the byte within
  // each pixel to add to it.
  static const uint8_t kSpread[16] = {0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, 255, 255, 255, 255};
  static const uint8_t kWithin[16] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0};
  const uint8x16_t spread = vld1q_u8(kSpread);
  const uint8x16_t within = vld1q_u8(kWithin);
  size_t column = 0;
  // A group stores 16 bytes, its last four landing on the next group's
  // first pixels: at least two columns follow it.
  for (; column + 6 <= columns; column += 4) {
    const size_t start = 3 * static_cast<size_t>(map[column]);
    if (map[column + 3] - map[column] <= 4 && start + 16 <= readable) {
      const uint32x4_t pixels = vsubq_u32(vld1q_u32(map + column), vdupq_n_u32(map[column]));
      const uint8x16_t bytes = vreinterpretq_u8_u32(vmulq_n_u32(pixels, 3));
      const uint8x16_t indices = vaddq_u8(LookUp(bytes, spread), within);
      vst1q_u8(to + 3 * column, LookUp(vld1q_u8(from + start), indices));
    } else {
      for (size_t k = column; k < column + 4; ++k) {
        std::memcpy(to + 3 * k, from + 3 * static_cast<size_t>(map[k]), 4);
      }
    }
  }
  StretchRowPortable(from, map + column, columns - column, to + 3 * column);
}

}  // namespace zelvo

#endif
