// SPDX-License-Identifier: MIT
// The load hook: every attach and detach is accepted. The library keeps no
// state, so there is nothing to set up or tear down.
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD /*reason*/, LPVOID /*reserved*/) {
  return TRUE;
}
