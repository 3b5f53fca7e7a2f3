// SPDX-License-Identifier: MIT
// Which x86 kernels this CPU runs, asked of the CPU itself.
#include "x86/stretch_x86.h"

#include "core/stretch_kernel.h"

namespace zelvo {

size_t CpuStretchKernels(StretchKernel *kernels) {
  size_t count = 0;
#if defined(__GNUC__)
  // The feature table may not be filled yet when this runs from another
  // library's constructor.
  __builtin_cpu_init();
#if defined(ZELVO_STRETCH_AVX2)
  // Also true only when the system saves the 32-byte registers.
  if (__builtin_cpu_supports("avx2")) {
    kernels[count].name = "avx2";
    kernels[count].row = StretchRowAvx2;
    ++count;
  }
#endif
  if (__builtin_cpu_supports("ssse3")) {
    kernels[count].name = "ssse3";
    kernels[count].row = StretchRowSsse3;
    ++count;
  }
#else
  static_cast<void>(kernels);
#endif
  return count;
}

}  // namespace zelvo
