// SPDX-License-Identifier: MIT
// The ARM stretch kernels: NEON, on every AArch64 CPU, and on the ARMv7
// CPUs that have it. On a build for plain ARMv7 only their own files are
// compiled for NEON, and they run only where the system says the CPU has it.
#ifndef ZELVO_RESIZE_ARM_STRETCH_ARM_H
#define ZELVO_RESIZE_ARM_STRETCH_ARM_H

#include <cstddef>
#include <cstdint>

#if !defined(__aarch64__) && !defined(__arm__) && !defined(_M_ARM64) && !defined(_M_ARM)
#error "resize/arm/ is built for ARM CPUs only"
#endif

// The lookups are built for the little-endian byte order of each lane, and
// for GCC's and Clang's vector types.
#if defined(__GNUC__) && !defined(__ARM_BIG_ENDIAN)
#define ZELVO_STRETCH_NEON 1
#endif

namespace zelvo {

#if defined(ZELVO_STRETCH_NEON)
void StretchRowNeon(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to);
void StretchRowDoublingNeon(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to);
#endif

}  // namespace zelvo

#endif
