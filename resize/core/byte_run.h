// SPDX-License-Identifier: MIT
// One run of bytes among several written one after another in one call.
#ifndef ZELVO_RESIZE_CORE_BYTE_RUN_H
#define ZELVO_RESIZE_CORE_BYTE_RUN_H

#include <cstddef>
#include <cstdint>

namespace zelvo {

struct ByteRun {
  const uint8_t *data;
  size_t size;
};

// The most runs a destination takes in one system call: a block of the
// shortest rows sent gathered, each its own run, and the head, so each
// block goes out in one write. Far under IOV_MAX (1024 on Linux).
constexpr size_t kRunsPerGatheredCall = 128;

}  // namespace zelvo

#endif
