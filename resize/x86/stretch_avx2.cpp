// SPDX-License-Identifier: MIT
// Eight destination pixels at a time, as two groups of four, one in each
// half of the register. When each group's four source pixels lie in 16
// bytes, they are loaded into its half and shuffled within it by a shuffle
// built from the map; when only each pair of them does (a shrink to a
// quarter or more), each pair is loaded and shuffled alone. The two halves'
// twelve bytes are then joined.
#include "x86/stretch_x86.h"

#if defined(ZELVO_STRETCH_AVX2)

#include <immintrin.h>

#include <cstring>

#include "core/stretch_kernel.h"

namespace zelvo {

namespace {

// The shuffle that puts the pixels map[0..7] in bytes 0..11 of each half,
// each counted from the map entry firsts names, the last four bytes of
// each half taken from its byte 0.
__attribute__((target("avx2"))) __m256i GroupShuffle(const uint32_t *map, __m256i firsts) {
  const __m256i spread =
      _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128, 0, 0, 0, 4, 4,
                       4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128);
  const __m256i within = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0, 0, 1, 2,
                                          0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0);
  const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map));
  const __m256i pixels = _mm256_sub_epi32(entries, _mm256_permutevar8x32_epi32(entries, firsts));
  const __m256i bytes = _mm256_add_epi32(pixels, _mm256_add_epi32(pixels, pixels));
  return _mm256_add_epi8(_mm256_shuffle_epi8(bytes, spread), within);
}

// 16 bytes at low in the lower half, 16 at high in the upper.
__attribute__((target("avx2"))) __m256i LoadHalves(const uint8_t *low, const uint8_t *high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)), 1);
}

}  // namespace

__attribute__((target("avx2"))) void StretchRowAvx2(const uint8_t *from, const uint32_t *map,
                                                    size_t columns, uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  const __m256i groupFirsts = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
  const __m256i pairFirsts = _mm256_setr_epi32(0, 0, 2, 2, 4, 4, 6, 6);
  // Bytes a shuffle leaves zero, in each half: all but the first pair's,
  // all but the second's.
  const __m256i onlyFirst = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, -128, -128, -128, -128, -128, -128,
                                             -128, -128, -128, -128, 0, 0, 0, 0, 0, 0, -128, -128,
                                             -128, -128, -128, -128, -128, -128, -128, -128);
  const __m256i onlySecond = _mm256_setr_epi8(-128, -128, -128, -128, -128, -128, 0, 0, 0, 0, 0, 0,
                                              -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                              -128, 0, 0, 0, 0, 0, 0, -128, -128, -128, -128);
  const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  size_t column = 0;
  // A group stores 32 bytes, its last eight landing on the next group's
  // first pixels: at least three columns follow it.
  for (; column + 11 <= columns; column += 8) {
    const uint32_t *entries = map + column;
    const uint8_t *at[4];
    for (size_t pair = 0; pair < 4; ++pair) {
      at[pair] = from + 3 * static_cast<size_t>(entries[2 * pair]);
    }
    uint8_t *made = to + 3 * column;
    __m256i pixels;
    if (entries[3] - entries[0] <= 4 && entries[7] - entries[4] <= 4 &&
        static_cast<size_t>(at[2] - from) + 16 <= readable) {
      pixels = _mm256_shuffle_epi8(LoadHalves(at[0], at[2]), GroupShuffle(entries, groupFirsts));
    } else if (entries[1] - entries[0] <= 4 && entries[3] - entries[2] <= 4 &&
               entries[5] - entries[4] <= 4 && entries[7] - entries[6] <= 4 &&
               static_cast<size_t>(at[3] - from) + 16 <= readable) {
      const __m256i shuffle = GroupShuffle(entries, pairFirsts);
      const __m256i firsts =
          _mm256_shuffle_epi8(LoadHalves(at[0], at[2]), _mm256_or_si256(shuffle, onlyFirst));
      const __m256i seconds =
          _mm256_shuffle_epi8(LoadHalves(at[1], at[3]), _mm256_or_si256(shuffle, onlySecond));
      pixels = _mm256_or_si256(firsts, seconds);
    } else {
      for (size_t k = 0; k < 8; ++k) {
        std::memcpy(made + 3 * k, from + 3 * static_cast<size_t>(entries[k]), 4);
      }
      continue;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(made),
                        _mm256_permutevar8x32_epi32(pixels, join));
  }
  StretchRowPortable(from, map + column, columns - column, to + 3 * column);
}

}  // namespace zelvo

#endif
