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
    void *memory =
        ::operator new(size == 0 ? 1 : size, std::align_val_t(kBufferAlignment), std::nothrow);
    if (memory == nullptr) {
      return false;
    }
    data_ = static_cast<uint8_t *>(memory);
    if (zeroed) {
      std::memset(data_, 0, size);
    }
    return true;
  }

  uint8_t *get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  uint8_t &operator[](size_t index) const { return data_[index]; }

 private:
  void Release() {
    if (data_ != nullptr) {
      ::operator delete(data_, std::align_val_t(kBufferAlignment));
      data_ = nullptr;
    }
  }

  uint8_t *data_ = nullptr;
};

}  // namespace zelvo

#endif
