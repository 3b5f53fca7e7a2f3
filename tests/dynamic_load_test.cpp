// SPDX-License-Identifier: MIT
// The library as a plugin host sees it: loaded by path, every export found
// by its exported name, unloaded, and loaded again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

namespace zelvo_test {
namespace {

using ResizeFunction = int32_t(ZELVO_CALL *)(const ZelvoPathChar *, const ZelvoPathChar *, int32_t);
using SampleFunction = int32_t (*)();
// Under the C++ ABI a constructor and an assignment operator are plain
// functions taking the object's address first.
using Constructor = void (*)(void *);
using Assignment = void *(*)(void *, const void *);

template <typename T>
T Find(void *library, const char *name) {
  void *symbol = dlsym(library, name);
  EXPECT_NE(symbol, nullptr) << name << ": " << dlerror();
  T typed = nullptr;
  static_assert(sizeof typed == sizeof symbol, "function and data pointers differ");
  std::memcpy(&typed, &symbol, sizeof typed);
  return typed;
}

TEST(DynamicLoad, ExportsWorkThroughRepeatedLoads) {
  TempFolder folder;
  const auto source = EncodeBmp(PatternPixels(9, 7));
  WriteBytes(folder / "in.bmp", source);
  ASSERT_EQ(Resize(folder / "in.bmp", folder / "linked.bmp", 50), ZELVO_STATUS_DONE);
  const PathString in = ToPathString(folder / "in.bmp");
  const PathString out = ToPathString(folder / "loaded.bmp");

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    void *library = dlopen(ZELVO_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    const auto resize = Find<ResizeFunction>(library, "BitmapResize");
    const auto sample = Find<SampleFunction>(library, "_Z14fnZelvoResizerv");
    const auto variable = Find<int32_t *>(library, "nZelvoResizer");
    const auto construct = Find<Constructor>(library, "_ZN13CZelvoResizerC1Ev");
    const auto assign = Find<Assignment>(library, "_ZN13CZelvoResizeraSERKS_");
    ASSERT_TRUE(resize && sample && variable && construct && assign);

    EXPECT_EQ(sample(), 42);
    EXPECT_EQ(sample(), 42);
    EXPECT_EQ(*variable, 0);
    alignas(8) unsigned char left[8] = {1, 2, 3};
    alignas(8) unsigned char right[8] = {4, 5, 6};
    construct(left);
    EXPECT_EQ(assign(left, right), static_cast<void *>(left));

    fs::remove(folder / "loaded.bmp");
    EXPECT_EQ(resize(in.c_str(), out.c_str(), 50), ZELVO_STATUS_DONE);
    EXPECT_EQ(ReadBytes(folder / "loaded.bmp"), ReadBytes(folder / "linked.bmp"));
    EXPECT_EQ(dlclose(library), 0);
  }
}

}  // namespace
}  // namespace zelvo_test
