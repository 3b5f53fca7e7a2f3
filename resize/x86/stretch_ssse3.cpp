// SPDX-License-Identifier: MIT
// Four destination pixels at a time: when the four source pixels lie in 16
// bytes of the source, one load of those bytes and one byte shuffle, built
// from the map, make all twelve bytes.
#include "x86/stretch_x86.h"

#if defined(__GNUC__)

#include <immintrin.h>

#include <cstring>

#include "core/stretch_kernel.h"

namespace zelvo {

__attribute__((target("ssse3"))) void StretchRowSsse3(const uint8_t *from, const uint32_t *map,
                                                      size_t columns, uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  // Byte 0 of each map entry, three times, then zero; and the byte within
  // each pixel to add to it.
  const __m128i spread =
      _mm_setr_epi8(0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, -128, -128, -128, -128);
  const __m128i within = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0);
  size_t column = 0;
  // A group stores 16 bytes, its last four landing on the next group's
  // first pixels: at least two columns follow it.
  for (; column + 6 <= columns; column += 4) {
    const size_t start = 3 * static_cast<size_t>(map[column]);
    if (map[column + 3] - map[column] <= 4 && start + 16 <= readable) {
      const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i *>(map + column));
      const __m128i pixels = _mm_sub_epi32(entries, _mm_shuffle_epi32(entries, 0));
      const __m128i bytes = _mm_add_epi32(pixels, _mm_add_epi32(pixels, pixels));
      const __m128i shuffle = _mm_add_epi8(_mm_shuffle_epi8(bytes, spread), within);
      const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + start));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 3 * column),
                       _mm_shuffle_epi8(window, shuffle));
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
