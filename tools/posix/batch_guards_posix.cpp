// SPDX-License-Identifier: MIT
// The batch's guards on POSIX systems: descriptors and CPUs.
#include <sched.h>

#include <thread>

#include "batch_guards.h"

namespace zelvo_tool {

unsigned UsableCpuCount() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) {
      return static_cast<unsigned>(count);
    }
  }
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace zelvo_tool
