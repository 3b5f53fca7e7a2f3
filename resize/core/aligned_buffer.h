// SPDX-License-Identifier: MIT
// A buffer that starts on a page boundary. The large read, band and write
// buffers are kept so: some kernels copy into and out of a buffer that
// starts partway into a page several times slower than into one that starts
// on a page.
#ifndef ZELVO_RESIZE_CORE_ALIGNED_BUFFER_H
#define ZELVO_RESIZE_CORE_ALIGNED_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace zelvo {

constexpr size_t kBufferAlignment = 4096;

class AlignedBuffer {
 public:
  AlignedBuffer() = default;
  ~AlignedBuffer() { Release(); }
  AlignedBuffer(const AlignedBuffer &) = delete;
  AlignedBuffer &operator=(const AlignedBuffer &) = delete;

  // size bytes, zeroed when asked; false when memory is short (the buffer
  // is empty then).
  bool Allocate(size_t size, bool zeroed) {
    Release();
    // Over-allocated from the plain heap and aligned within: the aligned
    // operator new takes a path in glibc that maps and unmaps such sizes on
    // every call, so each call would fault its buffers in afresh (about 80
    // page faults a call, a third more CPU over a batch of small files).
    if (size > SIZE_MAX - kBufferAlignment) {
      return false;
    }
    memory_ = new (std::nothrow) uint8_t[size + kBufferAlignment];
    if (memory_ == nullptr) {
      return false;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(memory_);
    data_ = memory_ + (kBufferAlignment - address % kBufferAlignment) % kBufferAlignment;
    if (zeroed) {
      std::memset(data_, 0, size);
    }
    return true;
  }

  void Free() { Release(); }

  uint8_t *get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  uint8_t &operator[](size_t index) const { return data_[index]; }

 private:
  void Release() {
    delete[] memory_;
    memory_ = nullptr;
    data_ = nullptr;
  }

  uint8_t *memory_ = nullptr;
  uint8_t *data_ = nullptr;
};

}  // namespace zelvo

#endif
