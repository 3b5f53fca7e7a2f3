// SPDX-License-Identifier: MIT
// The batch's guards on Windows: handles and CPUs.
#include <climits>
#include <thread>

#include "batch_guards.h"

namespace zelvo_tool {

bool OutOfDescriptors(std::string *) {
  return false;  // handles run out only with memory
}

unsigned JobsTheDescriptorLimitAllows() {
  return UINT_MAX;
}

unsigned UsableCpuCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace zelvo_tool
