// SPDX-License-Identifier: MIT
// The stretch's inner loop: a destination row, or a piece of one, taken
// from a source row through a column map. The portable loop is the
// reference; a CPU family may add kernels of its own (resize/x86/,
// resize/arm/), which make the same bytes, and the best one the CPU runs is
// chosen once.
#ifndef ZELVO_RESIZE_CORE_STRETCH_KERNEL_H
#define ZELVO_RESIZE_CORE_STRETCH_KERNEL_H

#include <cstddef>
#include <cstdint>

namespace zelvo {

// Pixel k of to is pixel map[k] of from, for k < columns. columns is at
// least 1 and map never decreases. A kernel reads only the bytes
// [0, 3 * map[columns - 1] + 4) of from (the byte after the last pixel
// sampled too, which every source buffer holds) and writes only the bytes
// [0, 3 * columns) of to.
using StretchRowFunction = void (*)(const uint8_t *from, const uint32_t *map, size_t columns,
                                    uint8_t *to);

struct StretchKernel {
  const char *name;
  StretchRowFunction row;
  // The same for maps that take each source pixel twice from the row's
  // first (map[k] = k / 2), faster; null where the CPU has none.
  StretchRowFunction doubling;
};

// The plain loop, for every CPU.
void StretchRowPortable(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to);

constexpr size_t kMaxStretchKernels = 4;

// The kernels of the CPU family built for that this CPU runs, best first,
// at most kMaxStretchKernels - 1 of them; the portable one is not among
// them. Each family's folder defines it; core/stretch_portable_cpu.cpp
// does for every other CPU.
size_t CpuStretchKernels(StretchKernel *kernels);

// Every kernel this CPU runs, best first, the portable one last; at most
// kMaxStretchKernels.
size_t StretchKernels(StretchKernel *kernels);

// The first of StretchKernels, decided on the first call.
StretchKernel ChosenStretchKernel();

}  // namespace zelvo

#endif
