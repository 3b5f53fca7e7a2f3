// SPDX-License-Identifier: MIT
// A Windows handle closed when it goes out of scope. Include windows.h
// before this.
#ifndef ZELVO_RESIZE_WINDOWS_OWNED_HANDLE_WINDOWS_H
#define ZELVO_RESIZE_WINDOWS_OWNED_HANDLE_WINDOWS_H

namespace zelvo {

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Reset(INVALID_HANDLE_VALUE); }
  OwnedHandle(const OwnedHandle &) = delete;
  OwnedHandle &operator=(const OwnedHandle &) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  // Closes what is held and takes handle.
  void Reset(HANDLE handle) {
    if (valid()) {
      CloseHandle(handle_);
    }
    handle_ = handle;
  }
  // Closes what is held; false when the close failed (a write the system
  // had deferred may have been lost).
  bool CloseChecked() {
    const bool closed = !valid() || CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace zelvo

#endif
