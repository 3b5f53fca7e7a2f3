// SPDX-License-Identifier: MIT
/* The host is built without a C runtime or its headers; ZelvoResizer.h asks
   for <wchar.h> only for wchar_t, which C++ has built in. */
#ifndef ZELVO_MSVC_HOST_WCHAR_H
#define ZELVO_MSVC_HOST_WCHAR_H
#endif
