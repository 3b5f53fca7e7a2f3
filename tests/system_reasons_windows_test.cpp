// SPDX-License-Identifier: MIT
// The system's reason beside the status on Windows: what GetLastError()
// gives when a call returns, for each way a call can fail.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kNotOpened = ZELVO_STATUS_SOURCE_NOT_OPENED;
constexpr int32_t kTooShort = ZELVO_STATUS_SOURCE_TOO_SHORT;
constexpr int32_t kRefused = ZELVO_STATUS_SOURCE_REFUSED;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;
// The name that stands for a null path.
const wchar_t kNull[] = L"<null>";

struct ReasonCase {
  const char *what;
  const wchar_t *source;  // in the fixture's folder; kNull for a null path
  const wchar_t *destination;
  int32_t status;
  DWORD error;  // 0 when no call of the system failed
};

// The result points into storage, so the caller must keep that string alive and unchanged until
// the call is over. An empty name stays empty, since joining it to the folder would name the
// folder itself.
const wchar_t *PathOf(const fs::path &folder, const wchar_t *name, std::wstring *storage) {
  // Compares addresses, not text: only kNull itself stands for null, not another literal with the
  // same characters.
  if (name == kNull) {
    return nullptr;
  }
  *storage = name[0] == 0 ? std::wstring() : (folder / name).wstring();
  return storage->c_str();
}

TEST(SystemReason, GetLastErrorAfterEachFailure) {
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(PatternPixels(6, 5)));
  auto deep = EncodeBmp(PatternPixels(6, 5));
  // Only the bit count changes, so the file is complete and is refused for its depth alone.
  PutU16(deep, 28, 32);
  WriteBytes(folder / "deep.bmp", deep);
  WriteBytes(folder / "short.bmp", std::vector<uint8_t>(10, 'B'));
  WriteBytes(folder / "locked.bmp", {'o', 'l', 'd', '\n'});
  // The attribute makes Windows refuse to open the file for writing, which the read-only
  // destination case relies on.
  ASSERT_NE(SetFileAttributesW((folder / "locked.bmp").c_str(), FILE_ATTRIBUTE_READONLY), 0);
  fs::create_directory(folder / "sub");
  // These calls are all expected to fail, so no case depends on what an earlier one wrote.
  const ReasonCase cases[] = {
      {"missing source", L"absent.bmp", L"out.bmp", kNotOpened, ERROR_FILE_NOT_FOUND},
      {"source in a missing folder", L"nowhere\\in.bmp", L"out.bmp", kNotOpened,
       ERROR_PATH_NOT_FOUND},
      {"source is a folder", L"sub", L"out.bmp", kNotOpened, ERROR_ACCESS_DENIED},
      {"empty source", L"", L"out.bmp", kNotOpened, ERROR_PATH_NOT_FOUND},
      {"null source", kNull, L"out.bmp", kNotOpened, ERROR_INVALID_PARAMETER},
      {"source with a lone surrogate", L"in\xD800.bmp", L"out.bmp", kNotOpened,
       ERROR_NO_UNICODE_TRANSLATION},
      {"source of 10 bytes", L"short.bmp", L"out.bmp", kTooShort, 0},
      {"32-bit source", L"deep.bmp", L"out.bmp", kRefused, 0},
      {"destination in a missing folder", L"in.bmp", L"nowhere\\out.bmp", kNotWritten,
       ERROR_PATH_NOT_FOUND},
      {"destination is a folder", L"in.bmp", L"sub", kNotWritten, ERROR_ACCESS_DENIED},
      {"read-only destination", L"in.bmp", L"locked.bmp", kNotWritten, ERROR_ACCESS_DENIED},
      {"destination names a stream", L"in.bmp", L"out.bmp:thumb", kNotWritten, ERROR_INVALID_NAME},
      {"null destination", L"in.bmp", kNull, kNotWritten, ERROR_INVALID_PARAMETER},
      {"destination with a lone surrogate", L"in.bmp", L"out\xDC80.bmp", kNotWritten,
       ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const ReasonCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Two strings, as both paths must stay valid during the same call.
    std::wstring from;
    std::wstring to;
    const wchar_t *source = PathOf(folder.path(), c.source, &from);
    const wchar_t *destination = PathOf(folder.path(), c.destination, &to);
    // A stale error that no case expects. A call that leaves it untouched fails the check, and the
    // cases with 0 show that the call clears it.
    SetLastError(ERROR_INVALID_FUNCTION);
    const int32_t status = BitmapResize(source, destination, 50);
    // Taken before the checks, whose own system calls could replace the value.
    const DWORD error = GetLastError();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(error, c.error);
  }
  // No out.bmp and no leftover temporary file may remain after the failures.
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"deep.bmp", "in.bmp", "locked.bmp", "short.bmp", "sub"}));
  // DeleteFileW refuses a read-only file, so the attribute is dropped before the folder is cleared
  // away.
  SetFileAttributesW((folder / "locked.bmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace zelvo_test
