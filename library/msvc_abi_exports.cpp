// CZelvoResizer's constructor and copy assignment as the Windows compiler's
// x64 callers call them: the object's address comes in first, and both hand
// it back in RAX, which such a caller may go on to use. GCC's constructor
// returns nothing, so ZelvoResizer.def exports these in its place.
#include <new>

#include "ZelvoResizer.h"

extern "C" CZelvoResizer *ZelvoConstructForMsvc(void *storage) {
  return ::new (storage) CZelvoResizer;
}

extern "C" CZelvoResizer *ZelvoAssignForMsvc(CZelvoResizer *left, const CZelvoResizer *right) {
  return &(*left = *right);
}
