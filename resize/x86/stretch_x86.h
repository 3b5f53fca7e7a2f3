// SPDX-License-Identifier: MIT
// The x86 stretch kernels (SSSE3 on every x86 CPU that has it, AVX2 where
// the system's ABI lets its registers spill safely), each compiled for its
// own instruction set by a function attribute, so the rest of the build
// stays for the baseline CPU and nothing else can pick their instructions
// up.
#ifndef ZELVO_RESIZE_X86_STRETCH_X86_H
#define ZELVO_RESIZE_X86_STRETCH_X86_H

#include <cstddef>
#include <cstdint>

#if !defined(__x86_64__) && !defined(__i386__) && !defined(_M_X64) && !defined(_M_IX86)
#error "resize/x86/ is built for x86 CPUs only"
#endif

// GCC cannot align the Win64 stack beyond 16 bytes, so 32-byte registers it
// spills there could fault: AVX2 is left to the other systems.
#if defined(__GNUC__) && !defined(_WIN32)
#define ZELVO_STRETCH_AVX2 1
#endif

namespace zelvo {

#if defined(__GNUC__)
void StretchRowSsse3(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to);
void StretchRowDoublingSsse3(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to);
#endif
#if defined(ZELVO_STRETCH_AVX2)
void StretchRowAvx2(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to);
void StretchRowDoublingAvx2(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to);
#endif

}  // namespace zelvo

#endif
