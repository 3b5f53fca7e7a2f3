// SPDX-License-Identifier: MIT
// Little-endian fields of file records, decoded and encoded a byte at a
// time: the same bytes on any CPU, and no unaligned or type-punned access.
#ifndef ZELVO_RESIZE_CORE_LITTLE_ENDIAN_H
#define ZELVO_RESIZE_CORE_LITTLE_ENDIAN_H

#include <cstdint>

namespace zelvo {

inline uint16_t LoadU16(const uint8_t *p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t LoadU32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Two's complement reinterpretation without implementation-defined casts.
inline int32_t LoadI32(const uint8_t *p) {
  const uint32_t u = LoadU32(p);
  return u <= 0x7FFFFFFFu ? static_cast<int32_t>(u) : -static_cast<int32_t>(~u) - 1;
}

inline void StoreU16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreU32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void StoreI32(uint8_t *p, int32_t v) {
  StoreU32(p, static_cast<uint32_t>(v));
}

}  // namespace zelvo

#endif
