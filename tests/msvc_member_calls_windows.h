// SPDX-License-Identifier: MIT
// Ordinals 2 and 3 as a caller built by the Windows compiler calls them: on
// x86 __thiscall (the object's address in ECX, the callee pops the rest), on
// x64 plain functions taking the object's address first; both return it.
#ifndef ZELVO_TESTS_MSVC_MEMBER_CALLS_WINDOWS_H
#define ZELVO_TESTS_MSVC_MEMBER_CALLS_WINDOWS_H

namespace zelvo_test {

#if defined(__i386__)
// GCC means thiscall for member functions and says so; these pointers name
// exports that are member functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using MsvcConstructor = void *(__attribute__((thiscall)) *)(void *);
using MsvcAssignment = void *(__attribute__((thiscall)) *)(void *, const void *);
#pragma GCC diagnostic pop
#else
using MsvcConstructor = void *(*)(void *);
using MsvcAssignment = void *(*)(void *, const void *);
#endif

}  // namespace zelvo_test

#endif
