// SPDX-License-Identifier: MIT
// Four destination pixels at a time. When the four source pixels lie in 16
// bytes of the source, one load of those bytes and one byte shuffle, built
// from the map, make all twelve bytes; when only each pair of them does (a
// shrink to a quarter or more), one load and shuffle for each pair.
#include "x86/stretch_x86.h"

#if defined(__GNUC__)

#include <immintrin.h>

#include <cstring>

#include "core/stretch_kernel.h"

namespace zelvo {

namespace {

// The shuffle that puts the pixels map[0..3] in bytes 0..11, each counted
// from the map entry given by firsts, the last four bytes taken from byte 0.
__attribute__((target("ssse3"))) __m128i GroupShuffle(const uint32_t *map, int firsts) {
  const __m128i spread =
      _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128);
  const __m128i within = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0);
  const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i *>(map));
  const __m128i pixels = _mm_sub_epi32(
      entries, firsts == 0 ? _mm_shuffle_epi32(entries, 0x00) : _mm_shuffle_epi32(entries, 0xA0));
  const __m128i bytes = _mm_add_epi32(pixels, _mm_add_epi32(pixels, pixels));
  return _mm_add_epi8(_mm_shuffle_epi8(bytes, spread), within);
}

__attribute__((target("ssse3"))) __m128i Load16(const uint8_t *bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

}  // namespace

__attribute__((target("ssse3"))) void StretchRowSsse3(const uint8_t *from, const uint32_t *map,
                                                      size_t columns, uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  // Bytes a shuffle leaves zero: all but the first pair's, all but the second's.
  const __m128i firstPair =
      _mm_setr_epi8(0, 0, 0, 0, 0, 0, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128);
  const __m128i secondPair =
      _mm_setr_epi8(-128, -128, -128, -128, -128, -128, 0, 0, 0, 0, 0, 0, -128, -128, -128, -128);
  size_t column = 0;
  // A group stores 16 bytes, its last four landing on the next group's
  // first pixels: at least two columns follow it.
  for (; column + 6 <= columns; column += 4) {
    const uint32_t *entries = map + column;
    const size_t start = 3 * static_cast<size_t>(entries[0]);
    const size_t second = 3 * static_cast<size_t>(entries[2]);
    uint8_t *made = to + 3 * column;
    if (entries[3] - entries[0] <= 4 && start + 16 <= readable) {
      const __m128i shuffle = GroupShuffle(entries, 0);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(made),
                       _mm_shuffle_epi8(Load16(from + start), shuffle));
    } else if (entries[1] - entries[0] <= 4 && entries[3] - entries[2] <= 4 &&
               second + 16 <= readable) {
      const __m128i shuffle = GroupShuffle(entries, 2);
      const __m128i low = _mm_shuffle_epi8(Load16(from + start), _mm_or_si128(shuffle, firstPair));
      const __m128i high =
          _mm_shuffle_epi8(Load16(from + second), _mm_or_si128(shuffle, secondPair));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(made), _mm_or_si128(low, high));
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
