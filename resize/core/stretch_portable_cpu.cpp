// SPDX-License-Identifier: MIT
// CPUs without kernels of their own stretch with the portable loop.
#include "core/stretch_kernel.h"

namespace zelvo {

size_t CpuStretchKernels(StretchKernel *) {
  return 0;
}

}  // namespace zelvo
