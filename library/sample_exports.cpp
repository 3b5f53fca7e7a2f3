// SPDX-License-Identifier: MIT
// Placeholder exports kept for callers that link against them. They hold no
// state and do no work; nothing in the library reads or writes them.
#include "ZelvoResizer.h"

int32_t nZelvoResizer = 0;

CZelvoResizer::CZelvoResizer() = default;

CZelvoResizer &CZelvoResizer::operator=(const CZelvoResizer & /*other*/) {
  return *this;
}

int32_t ZELVO_CALL fnZelvoResizer() {
  return 42;
}
