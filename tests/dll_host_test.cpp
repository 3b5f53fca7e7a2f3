// SPDX-License-Identifier: MIT
// ZelvoResizer.dll as a Windows host program sees it: loaded by path with
// LoadLibraryW, every export found by ordinal (and BitmapResize by name too),
// unloaded, and loaded again. This program does not link the DLL, so
// FreeLibrary really unloads it.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>

#include "msvc_member_calls_windows.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

using ResizeFunction = int32_t(ZELVO_CALL *)(const wchar_t *, const wchar_t *, int32_t);
using SampleFunction = int32_t (*)();

// The argument is either a real string or an ordinal carried in the pointer's low word, so a
// failure message must not print it as text. A missing export is recorded and comes back as null,
// which the caller has to check before using it.
template <typename T>
T Find(HMODULE library, const char *nameOrOrdinal) {
  const FARPROC symbol = GetProcAddress(library, nameOrOrdinal);
  EXPECT_NE(symbol, nullptr) << "error " << GetLastError();
  T typed = nullptr;
  static_assert(sizeof typed == sizeof symbol, "function and data pointers differ");
  // Copying the bits serves function pointers and the int32_t pointer of the exported variable
  // alike; the assertion above guarantees that the sizes match.
  std::memcpy(&typed, &symbol, sizeof typed);
  return typed;
}

template <typename T>
T FindOrdinal(HMODULE library, WORD ordinal) {
  // Find cannot say which ordinal failed, so the trace adds it to the message.
  SCOPED_TRACE(ordinal);
  return Find<T>(library, MAKEINTRESOURCEA(ordinal));
}

fs::path ThisProgramsFolder() {
  // The length returned leaves out the terminating NUL, so resizing to it leaves just the path.
  std::wstring name(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
  name.resize(length);
  return fs::path(name).parent_path();
}

// The file the library must write for these pixels: both headers with only
// the required fields set, then bottom-up rows padded with zero bytes.
std::vector<uint8_t> DestinationFile(const Pixels &pixels) {
  // Rounds each row up to a multiple of four bytes: 6 pixels take 18 bytes, and (18 + 3) / 4 * 4
  // is 20. Five such rows are 100 bytes, a file of 154.
  const size_t stride = (static_cast<size_t>(pixels.width) * 3 + 3) / 4 * 4;
  const size_t size = stride * static_cast<size_t>(pixels.height);
  std::vector<uint8_t> file(54 + size, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file, 2, static_cast<uint32_t>(file.size()));
  PutU32(file, 10, 54);
  PutU32(file, 14, 40);
  PutU32(file, 18, static_cast<uint32_t>(pixels.width));
  PutU32(file, 22, static_cast<uint32_t>(pixels.height));
  PutU16(file, 26, 1);
  PutU16(file, 28, 24);
  PutU32(file, 34, static_cast<uint32_t>(size));
  for (int32_t y = 0; y < pixels.height; ++y) {
    // Row 0 is the top row and goes last: with 5 rows of 20 bytes it lands at 54 + 20 * 4 = 134.
    std::memcpy(&file[54 + stride * static_cast<size_t>(pixels.height - 1 - y)],
                &pixels.bgr[static_cast<size_t>(y) * pixels.width * 3],
                static_cast<size_t>(pixels.width) * 3);
  }
  return file;
}

TEST(DllHost, ExportsByOrdinalThroughRepeatedLoads) {
  const fs::path dll = ThisProgramsFolder() / L"ZelvoResizer.dll";
  // Were the DLL already in the process, LoadLibraryW would only add a reference and FreeLibrary
  // would not unload it.
  ASSERT_EQ(GetModuleHandleW(L"ZelvoResizer.dll"), nullptr) << "linked, not loaded";

  TempFolder folder;
  const fs::path place = folder / L"d\u00e9j\u00e0 \u5199\u771f";
  fs::create_directory(place);
  const fs::path source = place / L"\U0001F5BC image.bmp";
  const fs::path destination = place / L"petit \U0001F600.bmp";
  const Pixels pixels = PatternPixels(13, 11, 7);
  WriteBytes(source, EncodeBmp(pixels));
  // 13 x 11 at 50%: 6 x 5.
  const std::vector<uint8_t> expected = DestinationFile(ReferenceResize(pixels, 6, 5));

  // Addresses found in one round are invalid once the library is unloaded, so each round looks
  // them all up again.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const HMODULE library = LoadLibraryW(dll.c_str());
    ASSERT_NE(library, nullptr) << "error " << GetLastError();

    const auto resize = FindOrdinal<ResizeFunction>(library, 1);
    EXPECT_EQ(resize, Find<ResizeFunction>(library, "BitmapResize"));
    const auto construct = FindOrdinal<MsvcConstructor>(library, 2);
    const auto assign = FindOrdinal<MsvcAssignment>(library, 3);
    const auto sample = FindOrdinal<SampleFunction>(library, 4);
    const auto variable = FindOrdinal<int32_t *>(library, 5);
    ASSERT_TRUE(resize && construct && assign && sample && variable);

    EXPECT_EQ(sample(), 42);
    EXPECT_EQ(*variable, 0);
    // Plain aligned bytes serve as the two objects; only the returned addresses are checked, not
    // the contents.
    alignas(8) unsigned char left[8] = {1, 2, 3};
    alignas(8) unsigned char right[8] = {4, 5, 6};
    EXPECT_EQ(construct(left), static_cast<void *>(left));
    EXPECT_EQ(assign(left, right), static_cast<void *>(left));

    // Without this, a later round could pass on the file an earlier one wrote.
    fs::remove(destination);
    EXPECT_EQ(resize(source.c_str(), destination.c_str(), 50), ZELVO_STATUS_DONE);
    EXPECT_EQ(ReadBytes(destination), expected);

    EXPECT_NE(FreeLibrary(library), 0);
    EXPECT_EQ(GetModuleHandleW(L"ZelvoResizer.dll"), nullptr) << "still loaded";
  }
}

}  // namespace
}  // namespace zelvo_test
