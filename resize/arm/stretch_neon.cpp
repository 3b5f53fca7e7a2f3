// SPDX-License-Identifier: MIT
// Four destination pixels at a time. When the four source pixels lie in 16
// bytes of the source, one load of those bytes and one table lookup, its
// indices built from the map, make all twelve bytes; when only each pair of
// them does (a shrink to a quarter or more), one load and lookup for each
// pair. On plain ARMv7 builds only this file is compiled for NEON.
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

// The lookup that puts the pixels map[0..3] in bytes 0..11, each counted
// from map[0] (pairs false) or from the first of its pair, the last four
// bytes taken from byte 0.
uint8x16_t GroupIndices(const uint32_t *map, bool pairs) {
  static const uint8_t kSpread[16] = {0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, 255, 255, 255, 255};
  static const uint8_t kWithin[16] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0};
  const uint32x4_t entries = vld1q_u32(map);
  const uint32x4_t firsts =
      pairs ? vcombine_u32(vdup_n_u32(map[0]), vdup_n_u32(map[2])) : vdupq_n_u32(map[0]);
  const uint32x4_t bytes = vmulq_n_u32(vsubq_u32(entries, firsts), 3);
  return vaddq_u8(LookUp(vreinterpretq_u8_u32(bytes), vld1q_u8(kSpread)), vld1q_u8(kWithin));
}

}  // namespace

void StretchRowNeon(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  // Indices a lookup finds nothing at: all but the first pair's bytes, all
  // but the second's.
  static const uint8_t kOnlyFirst[16] = {0,   0,   0,   0,   0,   0,   255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
  static const uint8_t kOnlySecond[16] = {255, 255, 255, 255, 255, 255, 0,   0,
                                          0,   0,   0,   0,   255, 255, 255, 255};
  const uint8x16_t onlyFirst = vld1q_u8(kOnlyFirst);
  const uint8x16_t onlySecond = vld1q_u8(kOnlySecond);
  size_t column = 0;
  // A group stores 16 bytes, its last four landing on the next group's
  // first pixels: at least two columns follow it.
  for (; column + 6 <= columns; column += 4) {
    const uint32_t *entries = map + column;
    const size_t start = 3 * static_cast<size_t>(entries[0]);
    const size_t second = 3 * static_cast<size_t>(entries[2]);
    uint8_t *made = to + 3 * column;
    if (entries[3] - entries[0] <= 4 && start + 16 <= readable) {
      vst1q_u8(made, LookUp(vld1q_u8(from + start), GroupIndices(entries, false)));
    } else if (entries[1] - entries[0] <= 4 && entries[3] - entries[2] <= 4 &&
               second + 16 <= readable) {
      const uint8x16_t indices = GroupIndices(entries, true);
      const uint8x16_t firsts = LookUp(vld1q_u8(from + start), vorrq_u8(indices, onlyFirst));
      const uint8x16_t seconds = LookUp(vld1q_u8(from + second), vorrq_u8(indices, onlySecond));
      vst1q_u8(made, vorrq_u8(firsts, seconds));
    } else {
      for (size_t k = 0; k < 4; ++k) {
        std::memcpy(made + 3 * k, from + 3 * static_cast<size_t>(entries[k]), 4);
      }
    }
  }
  StretchRowPortable(from, map + column, columns - column, to + 3 * column);
}

}  // namespace zelvo

#endif
