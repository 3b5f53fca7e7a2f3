// SPDX-License-Identifier: MIT
// CZelvoResizer's constructor and copy assignment as the Windows compiler's
// callers call them. Both hand the object's address back in the return
// register, which such a caller may go on to use; GCC's constructor returns
// nothing, so the module-definition files export these in its place.
#include <new>

#include "ZelvoResizer.h"

#if defined(__i386__)
// On x86 they are __thiscall: the object's address in ECX, the callee pops
// the assignment's argument. mingw-w64 compiles member functions that way,
// so these are member functions of a stand-in class; `this` is the
// caller's CZelvoResizer (which has no state of its own).
struct ZelvoMsvcAbiEntry {
  CZelvoResizer *Construct();
  CZelvoResizer *Assign(const CZelvoResizer &right);
};

CZelvoResizer *ZelvoMsvcAbiEntry::Construct() {
  return ::new (static_cast<void *>(this)) CZelvoResizer;
}

CZelvoResizer *ZelvoMsvcAbiEntry::Assign(const CZelvoResizer &right) {
  return &(*reinterpret_cast<CZelvoResizer *>(this) = right);
}
#else
// On x64 there is one calling convention: the object's address comes first.
extern "C" CZelvoResizer *ZelvoConstructForMsvc(void *storage) {
  return ::new (storage) CZelvoResizer;
}

extern "C" CZelvoResizer *ZelvoAssignForMsvc(CZelvoResizer *left, const CZelvoResizer *right) {
  return &(*left = *right);
}
#endif
