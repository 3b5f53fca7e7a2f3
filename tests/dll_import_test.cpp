// SPDX-License-Identifier: MIT
// ZelvoResizer.dll as a mingw-w64 program that links it sees it: the sample
// exports reached by their C++ names through libZelvoResizer.dll.a, which
// maps each to the name the DLL exports, and the same exports by ordinal.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "ZelvoResizer.h"
#include "msvc_member_calls_windows.h"

namespace zelvo_test {
namespace {

uintptr_t Export(WORD ordinal) {
  const HMODULE library = GetModuleHandleW(L"ZelvoResizer.dll");
  EXPECT_NE(library, nullptr) << "the DLL is not linked";
  const FARPROC symbol = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
  EXPECT_NE(symbol, nullptr) << "ordinal " << ordinal << ": error " << GetLastError();
  return reinterpret_cast<uintptr_t>(symbol);
}

template <typename T>
T ExportAs(WORD ordinal) {
  const uintptr_t address = Export(ordinal);
  T typed = nullptr;
  static_assert(sizeof typed == sizeof address, "function pointers and addresses differ");
  std::memcpy(&typed, &address, sizeof typed);
  return typed;
}

TEST(DllImport, SampleExportsByTheirCppNames) {
  EXPECT_EQ(fnZelvoResizer(), 42);
  EXPECT_EQ(nZelvoResizer, 0);
  CZelvoResizer first;
  CZelvoResizer second;
  EXPECT_EQ(&(first = second), &first);
  EXPECT_EQ(&(second = first), &second);
}

// A derived class's constructor calls the base-object constructor, a name
// of its own in the Itanium ABI.
TEST(DllImport, DerivedClassConstructsItsBase) {
  struct Derived : CZelvoResizer {
    int32_t value = 7;
  };
  const Derived derived;
  EXPECT_EQ(derived.value, 7);
}

TEST(DllImport, NamesLeadToTheExportsAtTheirOrdinals) {
  EXPECT_EQ(Export(1), reinterpret_cast<uintptr_t>(&BitmapResize));
  EXPECT_EQ(Export(4), reinterpret_cast<uintptr_t>(&fnZelvoResizer));
  EXPECT_EQ(Export(5), reinterpret_cast<uintptr_t>(&nZelvoResizer));

  // Ordinals 2 and 3 as a caller in the Windows compiler's ABI uses them:
  // each returns the object it was given.
  const auto construct = ExportAs<MsvcConstructor>(2);
  const auto assign = ExportAs<MsvcAssignment>(3);
  ASSERT_TRUE(construct && assign);
  alignas(8) unsigned char left[8] = {};
  alignas(8) unsigned char right[8] = {};
  EXPECT_EQ(construct(left), static_cast<void *>(left));
  EXPECT_EQ(construct(right), static_cast<void *>(right));
  EXPECT_EQ(assign(left, right), static_cast<void *>(left));
}

}  // namespace
}  // namespace zelvo_test
