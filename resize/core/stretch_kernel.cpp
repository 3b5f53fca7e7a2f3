// SPDX-License-Identifier: MIT
#include "core/stretch_kernel.h"

#include <cstring>

namespace zelvo {

// Every column but the last moves as a 4-byte load and store, the store's
// fourth byte landing on the next pixel, which overwrites it; the last
// one's would land past the bytes the kernel may write.
void StretchRowPortable(const uint8_t *from, const uint32_t *map, size_t columns, uint8_t *to) {
  const size_t last = columns - 1;
  for (size_t column = 0; column < last; ++column) {
    std::memcpy(to, from + 3 * static_cast<size_t>(map[column]), 4);
    to += 3;
  }
  std::memcpy(to, from + 3 * static_cast<size_t>(map[last]), 3);
}

size_t StretchKernels(StretchKernel *kernels) {
  const size_t count = CpuStretchKernels(kernels);
  kernels[count].name = "portable";
  kernels[count].row = StretchRowPortable;
  kernels[count].doubling = nullptr;
  return count + 1;
}

StretchKernel ChosenStretchKernel() {
  // Asked once, on the first call, however many threads resize at once.
  static const StretchKernel chosen = [] {
    StretchKernel kernels[kMaxStretchKernels] = {};
    StretchKernels(kernels);
    return kernels[0];
  }();
  return chosen;
}

}  // namespace zelvo
