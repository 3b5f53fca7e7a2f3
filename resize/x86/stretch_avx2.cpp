// SPDX-License-Identifier: MIT
// Eight destination pixels at a time, as two groups of four, one in each
// half of the register. When each group's four source pixels lie in 16
// bytes, they are loaded into its half and shuffled within it by a shuffle
// built from the map; when only each pair of them does (a shrink to a
// quarter or more), each pair is loaded and shuffled alone. Each half's
// twelve bytes are then stored.
#include "x86/stretch_x86.h"

#if defined(ZELVO_STRETCH_AVX2)

#include <immintrin.h>

#include <cstring>

#include "core/stretch_kernel.h"

namespace zelvo {

namespace {

// The shuffle that puts the pixels of each half in its bytes 0..11, from
// their offsets in pixels; the last four bytes of each half from byte 0.
__attribute__((target("avx2"))) __m256i GroupShuffle(__m256i pixels) {
  const __m256i spread =
      _mm256_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128, 0, 0, 0, 4, 4,
                       4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128);
  const __m256i within = _mm256_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0, 0, 1, 2,
                                          0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0);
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
  const __m256i four = _mm256_set1_epi32(4);
  const __m256i onlyFirst = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, -128, -128, -128, -128, -128, -128,
                                             -128, -128, -128, -128, 0, 0, 0, 0, 0, 0, -128, -128,
                                             -128, -128, -128, -128, -128, -128, -128, -128);
  const __m256i onlySecond = _mm256_setr_epi8(-128, -128, -128, -128, -128, -128, 0, 0, 0, 0, 0, 0,
                                              -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                              -128, 0, 0, 0, 0, 0, 0, -128, -128, -128, -128);
  size_t column = 0;
  // The last store of a group, 16 bytes from its pixel 4, lands 4 bytes
  // on the next group: at least two columns follow it. Every 16-byte load
  // starts at or before the group's last pixel, 16 bytes of it readable.
  for (; column + 10 <= columns && 3 * static_cast<size_t>(map[column + 7]) + 16 <= readable;
       column += 8) {
    const uint32_t *entries = map + column;
    uint8_t *made = to + 3 * column;
    const __m256i indices = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(entries));
    const __m256i groups =
        _mm256_sub_epi32(indices, _mm256_permutevar8x32_epi32(indices, groupFirsts));
    __m256i pixels;
    if (_mm256_testz_si256(_mm256_cmpgt_epi32(groups, four), _mm256_cmpgt_epi32(groups, four))) {
      pixels = _mm256_shuffle_epi8(LoadHalves(from + 3 * static_cast<size_t>(entries[0]),
                                              from + 3 * static_cast<size_t>(entries[4])),
                                   GroupShuffle(groups));
    } else {
      const __m256i pairs =
          _mm256_sub_epi32(indices, _mm256_permutevar8x32_epi32(indices, pairFirsts));
      const __m256i far = _mm256_cmpgt_epi32(pairs, four);
      if (!_mm256_testz_si256(far, far)) {
        for (size_t k = 0; k < 8; ++k) {
          std::memcpy(made + 3 * k, from + 3 * static_cast<size_t>(entries[k]), 4);
        }
        continue;
      }
      const __m256i shuffle = GroupShuffle(pairs);
      const __m256i firsts =
          _mm256_shuffle_epi8(LoadHalves(from + 3 * static_cast<size_t>(entries[0]),
                                         from + 3 * static_cast<size_t>(entries[4])),
                              _mm256_or_si256(shuffle, onlyFirst));
      const __m256i seconds =
          _mm256_shuffle_epi8(LoadHalves(from + 3 * static_cast<size_t>(entries[2]),
                                         from + 3 * static_cast<size_t>(entries[6])),
                              _mm256_or_si256(shuffle, onlySecond));
      pixels = _mm256_or_si256(firsts, seconds);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(made), _mm256_castsi256_si128(pixels));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(made + 12), _mm256_extracti128_si256(pixels, 1));
  }
  StretchRowPortable(from, map + column, columns - column, to + 3 * column);
}

}  // namespace zelvo

#endif
