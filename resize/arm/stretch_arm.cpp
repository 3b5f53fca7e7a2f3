// SPDX-License-Identifier: MIT
// Whether this CPU runs the NEON kernels: always on AArch64 and on an ARMv7
// build that assumes NEON; otherwise as Linux's hardware capabilities say.
#include "arm/stretch_arm.h"

#include "core/stretch_kernel.h"

#if defined(ZELVO_STRETCH_NEON) && !defined(__aarch64__) && !defined(__ARM_NEON) && \
    defined(__linux__)
#include <sys/auxv.h>
#endif

namespace zelvo {

namespace {

bool CpuHasNeon() {
#if !defined(ZELVO_STRETCH_NEON)
  return false;
#elif defined(__aarch64__) || defined(__ARM_NEON)
  return true;
#elif defined(__linux__)
  // HWCAP_NEON, bit 12 of AT_HWCAP in the Linux ABI for 32-bit ARM.
  constexpr unsigned long kHardwareNeon = 1ul << 12;
  return (getauxval(AT_HWCAP) & kHardwareNeon) != 0;
#else
  return false;
#endif
}

}  // namespace

size_t CpuStretchKernels(StretchKernel *kernels) {
  size_t count = 0;
#if defined(ZELVO_STRETCH_NEON)
  if (CpuHasNeon()) {
    kernels[count].name = "neon";
    kernels[count].row = StretchRowNeon;
    kernels[count].doubling = StretchRowDoublingNeon;
    ++count;
  }
#else
  static_cast<void>(kernels);
#endif
  return count;
}

}  // namespace zelvo
