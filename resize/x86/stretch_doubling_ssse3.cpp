// SPDX-License-Identifier: MIT
// Rows enlarged to exactly twice their width: each source pixel taken
// twice, eight destination pixels from one 16-byte load of four source
// pixels and two fixed byte shuffles, with no map to read.
#include "x86/stretch_x86.h"

#if defined(__GNUC__)

#include <immintrin.h>

#include "core/stretch_kernel.h"

namespace zelvo {

__attribute__((target("ssse3"))) void StretchRowDoublingSsse3(const uint8_t *from,
                                                              const uint32_t *map, size_t columns,
                                                              uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  // Pixels 0, 0, 1, 1, 2, 2, 3, 3 of the load: its bytes 0..15, then 16..23.
  const __m128i low = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6);
  const __m128i high =
      _mm_setr_epi8(7, 8, 9, 10, 11, 9, 10, 11, -128, -128, -128, -128, -128, -128, -128, -128);
  size_t column = 0;
  for (; column + 8 <= columns && 3 * (column / 2) + 16 <= readable; column += 8) {
    const __m128i pixels =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 3 * (column / 2)));
    uint8_t *made = to + 3 * column;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(made), _mm_shuffle_epi8(pixels, low));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(made + 16), _mm_shuffle_epi8(pixels, high));
  }
  StretchRowPortable(from, map + column, columns - column, to + 3 * column);
}

}  // namespace zelvo

#endif
