// SPDX-License-Identifier: MIT
// ZelvoResizer.dll as a program built by the Windows compiler's rules uses
// it: compiled in the MSVC ABI against ZelvoResizer.h, linked by lld-link
// against ZelvoResizer.lib, so every call below goes to the export of that
// ABI's name. There is no C runtime: the program starts at HostMain, talks
// to kernel32 alone, and reports through its exit code (0 when every check
// passed, otherwise the number of the first that failed) and one line on
// standard error.
#include "ZelvoResizer.h"

extern "C" {
__declspec(dllimport) void *__stdcall CreateFileW(const wchar_t *name, unsigned long access,
                                                  unsigned long share, void *security,
                                                  unsigned long disposition, unsigned long flags,
                                                  void *templateFile);
__declspec(dllimport) int __stdcall ReadFile(void *file, void *buffer, unsigned long size,
                                             unsigned long *done, void *overlapped);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *buffer, unsigned long size,
                                              unsigned long *done, void *overlapped);
__declspec(dllimport) int __stdcall CloseHandle(void *object);
__declspec(dllimport) int __stdcall DeleteFileW(const wchar_t *name);
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) void *__stdcall GetModuleHandleW(const wchar_t *name);
using Procedure = long long(__stdcall *)();
__declspec(dllimport) Procedure __stdcall GetProcAddress(void *module, const char *name);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
}

namespace {

constexpr unsigned long kGenericRead = 0x80000000UL;
constexpr unsigned long kGenericWrite = 0x40000000UL;
constexpr unsigned long kCreateAlways = 2;
constexpr unsigned long kOpenExisting = 3;
constexpr unsigned long kAttributeNormal = 0x80;
constexpr unsigned long kStandardError = static_cast<unsigned long>(-12);

const wchar_t kSourceName[] = L"msvc-host-source.bmp";
const wchar_t kDestinationName[] = L"msvc-host-destination.bmp";

// 5 x 3 at 200% is 10 x 6: both row strides need padding.
constexpr int kSourceWidth = 5;
constexpr int kSourceHeight = 3;
constexpr int kPercent = 200;
constexpr int kDestinationWidth = 10;
constexpr int kDestinationHeight = 6;
constexpr int kFileCapacity = 512;

// Large enough for either file; static, so the stack needs no probing.
unsigned char gSource[kFileCapacity];
unsigned char gExpected[kFileCapacity];
unsigned char gWritten[kFileCapacity + 1];

bool IsInvalid(void *handle) {
  return handle == reinterpret_cast<void *>(static_cast<__INTPTR_TYPE__>(-1));
}

#if defined(_M_IX86)
// The constructor is __thiscall on x86: the object's address in ECX.
using Constructor = CZelvoResizer *(__thiscall *)(void *);
const char kConstructorName[] = "??0CZelvoResizer@@QAE@XZ";
#else
using Constructor = CZelvoResizer *(*)(void *);
const char kConstructorName[] = "??0CZelvoResizer@@QEAA@XZ";
#endif

// The stack pointer where this is called. The compiler keeps it fixed
// across the calls between two reads, so it moves only when a callee pops
// more or less than the convention says.
__attribute__((always_inline)) inline void *StackPointer() {
  void *pointer = nullptr;
#if defined(_M_IX86)
  asm volatile("movl %%esp, %0" : "=r"(pointer));
#else
  asm volatile("movq %%rsp, %0" : "=r"(pointer));
#endif
  return pointer;
}

// Constructs and assigns through the imports many times over: a callee
// that does not pop the assignment's argument, or pops one the caller did
// not push, leaves the stack pointer moved.
__attribute__((noinline)) bool StackStaysThroughMembers() {
  void *before = StackPointer();
  for (int round = 0; round < 1000; ++round) {
    CZelvoResizer left;
    CZelvoResizer right;
    if (&(left = right) != &left) {
      return false;
    }
  }
  return StackPointer() == before;
}

void Report(const char *line) {
  unsigned long length = 0;
  while (line[length] != '\0') {
    ++length;
  }
  unsigned long done = 0;
  WriteFile(GetStdHandle(kStandardError), line, length, &done, nullptr);
}

void PutU16(unsigned char *at, unsigned value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void PutU32(unsigned char *at, unsigned long value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
  }
}

int Stride(int width) {
  return (width * 3 + 3) / 4 * 4;
}

// The headers of a bottom-up 24-bit BI_RGB file with only the required
// fields set, as the library writes them; returns the file's size.
int PutHeaders(unsigned char *file, int width, int height) {
  const int pixelBytes = Stride(width) * height;
  const int size = 54 + pixelBytes;
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file + 2, static_cast<unsigned long>(size));
  PutU32(file + 10, 54);
  PutU32(file + 14, 40);
  PutU32(file + 18, static_cast<unsigned long>(width));
  PutU32(file + 22, static_cast<unsigned long>(height));
  PutU16(file + 26, 1);
  PutU16(file + 28, 24);
  PutU32(file + 34, static_cast<unsigned long>(pixelBytes));
  return size;
}

// Channel c of the source pixel at column x, row y counted from the top.
unsigned char SourceValue(int x, int y, int c) {
  return static_cast<unsigned char>((x * 37 + y * 101 + c * 53 + 11) & 0xFF);
}

// Where a pixel lies in a bottom-up file.
int PixelOffset(int x, int y, int width, int height) {
  return 54 + Stride(width) * (height - 1 - y) + 3 * x;
}

// The source pixel whose span holds the centre of destination pixel i.
int NearestSource(int i, int destinationSide, int sourceSide) {
  return ((2 * i + 1) * sourceSide + 2 * destinationSide - 1) / (2 * destinationSide) - 1;
}

int MakeSource() {
  const int size = PutHeaders(gSource, kSourceWidth, kSourceHeight);
  for (int y = 0; y < kSourceHeight; ++y) {
    for (int x = 0; x < kSourceWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        gSource[PixelOffset(x, y, kSourceWidth, kSourceHeight) + c] = SourceValue(x, y, c);
      }
    }
  }
  return size;
}

int MakeExpected() {
  const int size = PutHeaders(gExpected, kDestinationWidth, kDestinationHeight);
  for (int y = 0; y < kDestinationHeight; ++y) {
    const int sourceY = NearestSource(y, kDestinationHeight, kSourceHeight);
    for (int x = 0; x < kDestinationWidth; ++x) {
      const int sourceX = NearestSource(x, kDestinationWidth, kSourceWidth);
      for (int c = 0; c < 3; ++c) {
        gExpected[PixelOffset(x, y, kDestinationWidth, kDestinationHeight) + c] =
            SourceValue(sourceX, sourceY, c);
      }
    }
  }
  return size;
}

bool WriteWholeFile(const wchar_t *name, const unsigned char *bytes, int size) {
  void *file =
      CreateFileW(name, kGenericWrite, 0, nullptr, kCreateAlways, kAttributeNormal, nullptr);
  if (IsInvalid(file)) {
    return false;
  }
  unsigned long done = 0;
  const bool written =
      WriteFile(file, bytes, static_cast<unsigned long>(size), &done, nullptr) != 0 &&
      done == static_cast<unsigned long>(size);
  return CloseHandle(file) != 0 && written;
}

// Reads up to one byte more than the buffer's capacity for a file, so a
// file that is too long shows as one.
int ReadWholeFile(const wchar_t *name, unsigned char *bytes, int capacity) {
  void *file =
      CreateFileW(name, kGenericRead, 0, nullptr, kOpenExisting, kAttributeNormal, nullptr);
  if (IsInvalid(file)) {
    return -1;
  }
  int total = 0;
  unsigned long done = 0;
  while (total < capacity &&
         ReadFile(file, bytes + total, static_cast<unsigned long>(capacity - total), &done,
                  nullptr) != 0 &&
         done > 0) {
    total += static_cast<int>(done);
  }
  CloseHandle(file);
  return total;
}

unsigned Fail(unsigned code, const char *line) {
  Report(line);
  return code;
}

unsigned RunChecks() {
  if (fnZelvoResizer() != 42) {
    return Fail(1, "fnZelvoResizer() did not return 42\n");
  }
  if (nZelvoResizer != 0) {
    return Fail(2, "nZelvoResizer does not read 0\n");
  }

  CZelvoResizer first;
  CZelvoResizer second;
  if (&(first = second) != &first || &(second = first) != &second) {
    return Fail(3, "copy assignment did not return its left operand\n");
  }

  if (!StackStaysThroughMembers()) {
    return Fail(11, "the constructor or the assignment moved the stack\n");
  }

  // A caller of this ABI may take the constructed object's address from
  // the constructor's return value.
  const Procedure constructor =
      GetProcAddress(GetModuleHandleW(L"ZelvoResizer.dll"), kConstructorName);
  if (constructor == nullptr) {
    return Fail(4, "the constructor's export was not found\n");
  }
  alignas(8) static unsigned char storage[8];
  // A wrong convention also shows here: the object's address comes in ECX
  // on x86, not on the stack.
  if (reinterpret_cast<Constructor>(constructor)(storage) !=
      reinterpret_cast<CZelvoResizer *>(storage)) {
    return Fail(5, "the constructor did not return its object\n");
  }

  const int sourceSize = MakeSource();
  const int expectedSize = MakeExpected();
  DeleteFileW(kDestinationName);
  if (!WriteWholeFile(kSourceName, gSource, sourceSize)) {
    return Fail(6, "the source could not be written\n");
  }
  if (BitmapResize(kSourceName, kDestinationName, kPercent) != ZELVO_STATUS_DONE) {
    return Fail(7, "BitmapResize did not return 999\n");
  }
  const int writtenSize = ReadWholeFile(kDestinationName, gWritten, kFileCapacity + 1);
  if (writtenSize != expectedSize) {
    return Fail(8, "the destination does not have the expected size\n");
  }
  for (int i = 0; i < expectedSize; ++i) {
    if (gWritten[i] != gExpected[i]) {
      return Fail(9, "the destination's bytes differ from the expected file\n");
    }
  }
  if (DeleteFileW(kSourceName) == 0 || DeleteFileW(kDestinationName) == 0) {
    return Fail(10, "the files could not be removed\n");
  }
  return 0;
}

}  // namespace

// Named as the linker's /entry gives it, whatever the default convention.
extern "C" void __cdecl HostMain() {
  ExitProcess(RunChecks());
}
