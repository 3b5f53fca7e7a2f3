// SPDX-License-Identifier: MIT
// The fuzz target's entry points, shared with the replay tool.
#ifndef ZELVO_FUZZ_RESIZE_FUZZER_H
#define ZELVO_FUZZ_RESIZE_FUZZER_H

#include <cstddef>
#include <cstdint>

// The scale the two trailing bytes of an input choose.
int32_t ZelvoFuzzPercent(uint8_t low, uint8_t high);

// Runs one input through BitmapResize and aborts when any check fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

#endif
