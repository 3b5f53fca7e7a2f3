// SPDX-License-Identifier: MIT
// Rows enlarged to exactly twice their width, with AVX2: 32 destination
// pixels (96 bytes) from 16 source pixels (48 bytes) a step, as six
// 16-byte pieces, each a fixed byte shuffle of a 16-byte window of the
// source, two pieces to a register; no map to read.
#include "x86/stretch_x86.h"

#if defined(ZELVO_STRETCH_AVX2)

#include <immintrin.h>

#include "core/stretch_kernel.h"

namespace zelvo {

namespace {

// Destination byte j is byte 3 * (j / 6) + j % 3 of the source. Each
// 16-byte piece of the destination so takes at most ten consecutive source
// bytes: piece 0 bytes 0..8, piece 1 bytes 7..16, piece 2 bytes 15..23,
// and pieces 3..5 the same 24 bytes (eight source pixels) further on. Each
// piece's window starts at the first byte it takes (0, 7, 15, 24, 31, 39),
// and its shuffle is those bytes counted from there; the shuffle works
// within each half of a register, so each half holds its own window.
__attribute__((target("avx2"))) __m128i PieceShuffle(int piece) {
  switch (piece) {
    case 0:
      return _mm_setr_epi8(0, 1, 2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6);
    case 1:
      return _mm_setr_epi8(0, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 5, 6, 7, 8, 9);
    default:
      return _mm_setr_epi8(2, 0, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8);
  }
}

__attribute__((target("avx2"))) __m256i Halves(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

__attribute__((target("avx2"))) __m256i LoadWindows(const uint8_t *low, const uint8_t *high) {
  return Halves(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low)),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(high)));
}

}  // namespace

__attribute__((target("avx2"))) void StretchRowDoublingAvx2(const uint8_t *from,
                                                            const uint32_t *map, size_t columns,
                                                            uint8_t *to) {
  const size_t readable = 3 * static_cast<size_t>(map[columns - 1]) + 4;
  const __m256i first = Halves(PieceShuffle(0), PieceShuffle(1));
  const __m256i second = Halves(PieceShuffle(2), PieceShuffle(0));
  const __m256i third = Halves(PieceShuffle(1), PieceShuffle(2));
  size_t column = 0;
  // The last window ends at source byte 54 of the step.
  for (; column + 32 <= columns && 3 * (column / 2) + 55 <= readable; column += 32) {
    const uint8_t *source = from + 3 * (column / 2);
    uint8_t *made = to + 3 * column;
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(made),
                        _mm256_shuffle_epi8(LoadWindows(source, source + 7), first));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(made + 32),
                        _mm256_shuffle_epi8(LoadWindows(source + 15, source + 24), second));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(made + 64),
                        _mm256_shuffle_epi8(LoadWindows(source + 31, source + 39), third));
  }
  // The plain loop takes at least one column, and at most 34: a step runs
  // only where the row goes on at least three columns past it, as the
  // last window reads two pixels and a byte past the step's own.
  StretchRowPortable(from, map + column, columns - column, to + 3 * column);
}

}  // namespace zelvo

#endif
