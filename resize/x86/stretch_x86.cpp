// SPDX-License-Identifier: MIT
// Which x86 kernels this CPU runs, asked of the CPU itself with CPUID (the
// compiler's own feature table would bring a constructor of its runtime
// into the library, run at every load).
#include "x86/stretch_x86.h"

#include "core/stretch_kernel.h"

#if defined(__GNUC__)
#include <cpuid.h>
#endif

namespace zelvo {

namespace {

#if defined(__GNUC__)
struct X86Features {
  bool ssse3;
  bool avx2;
};

// The bits of CPUID leaves 1 (ECX) and 7 (EBX), and of XCR0, that say so.
constexpr unsigned kSsse3 = 1u << 9;
constexpr unsigned kOsSavesRegisters = 1u << 27;
constexpr unsigned kAvx = 1u << 28;
constexpr unsigned kAvx2 = 1u << 5;
constexpr unsigned kXmmAndYmmSaved = 0x6;

X86Features AskTheCpu() {
  X86Features features{};
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
    return features;
  }
  features.ssse3 = (ecx & kSsse3) != 0;
  // AVX2 needs the system to save the 32-byte registers too.
  if ((ecx & kOsSavesRegisters) == 0 || (ecx & kAvx) == 0 || __get_cpuid_max(0, nullptr) < 7) {
    return features;
  }
  unsigned low = 0;
  unsigned high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & kXmmAndYmmSaved) != kXmmAndYmmSaved) {
    return features;
  }
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  features.avx2 = (ebx & kAvx2) != 0;
  return features;
}
#endif

}  // namespace

size_t CpuStretchKernels(StretchKernel *kernels) {
  size_t count = 0;
#if defined(__GNUC__)
  const X86Features features = AskTheCpu();
#if defined(ZELVO_STRETCH_AVX2)
  if (features.avx2) {
    kernels[count].name = "avx2";
    kernels[count].row = StretchRowAvx2;
    kernels[count].doubling = StretchRowDoublingAvx2;
    ++count;
  }
#endif
  if (features.ssse3) {
    kernels[count].name = "ssse3";
    kernels[count].row = StretchRowSsse3;
    kernels[count].doubling = StretchRowDoublingSsse3;
    ++count;
  }
#else
  static_cast<void>(kernels);
#endif
  return count;
}

}  // namespace zelvo
