// SPDX-License-Identifier: MIT
// Eight destination pixels at a time, as two groups of four: each group's
// four source pixels, when they lie in 16 bytes, loaded into its half of
// the register and shuffled within it by a shuffle built from the map; the
// two halves' twelve bytes are then joined.
#include "x86/stretch_x86.h"

#if defined(ZELVO_STRETCH_AVX2)

#include <immintrin.h>

#include <cstring>

#include "core/stretch_kernel.h"

namespace zelvo {

__attribute__((target("avx2"))) void StretchRowAvx2(const uint8_t *from, const uint32_t *map,
                                                    size_t columns, uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  const __m256i spread =
      _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128, 0, 0, 0, 4, 4,
                       4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128);
  const __m256i within = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0, 0, 1, 2,
                                          0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0);
  const __m256i firsts = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  size_t column = 0;
  // A group stores 32 bytes, its last eight landing on the next group's
  // first pixels: at least three columns follow it.
  for (; column + 11 <= columns; column += 8) {
    const size_t low = 3 * static_cast<size_t>(map[column]);
    const size_t high = 3 * static_cast<size_t>(map[column + 4]);
    if (map[column + 3] - map[column] <= 4 && map[column + 7] - map[column + 4] <= 4 &&
        high + 16 <= readable) {
      const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map + column));
      const __m256i pixels =
          _mm256_sub_epi32(entries, _mm256_permutevar8x32_epi32(entries, firsts));
      const __m256i bytes = _mm256_add_epi32(pixels, _mm256_add_epi32(pixels, pixels));
      const __m256i shuffle = _mm256_add_epi8(_mm256_shuffle_epi8(bytes, spread), within);
      const __m256i windows = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + low))),
          _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + high)), 1);
      const __m256i made = _mm256_shuffle_epi8(windows, shuffle);
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 3 * column),
                          _mm256_permutevar8x32_epi32(made, join));
    } else {
      for (size_t k = column; k < column + 8; ++k) {
        std::memcpy(to + 3 * k, from + 3 * static_cast<size_t>(map[k]), 4);
      }
    }
  }
  StretchRowPortable(from, map + column, columns - column, to + 3 * column);
}

}  // namespace zelvo

#endif
