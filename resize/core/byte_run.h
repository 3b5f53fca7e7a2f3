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

}  // namespace zelvo

#endif
