// SPDX-License-Identifier: MIT
// One resize in a process of its own with tests/faults/file_faults.c
// preloaded, so file calls fail where a test says (see that file for the
// settings). Native Linux only: the library must be loadable by the
// system's own dynamic loader.
#ifndef ZELVO_TESTS_FAULT_CHILD_POSIX_H
#define ZELVO_TESTS_FAULT_CHILD_POSIX_H

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace zelvo_test {

// The status of resizing source to destination at percent in
// zelvo_resize_child with the fault library preloaded, source watched and
// the given settings ("NAME=value"); -1 when the child did not run to its
// end. *error, when asked for, gets the errno the call left. The child's
// standard input is standardInput when one is given (a pipe's end, which
// this closes).
int32_t ResizeWithFaults(const fs::path &source, const fs::path &destination,
                         const std::vector<std::string> &settings, int *error = nullptr,
                         int32_t percent = 50, int standardInput = -1);

}  // namespace zelvo_test

#endif
