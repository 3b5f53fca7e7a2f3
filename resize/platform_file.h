// The little the resize needs from the operating system to read its
// source: reading a file, holding its bytes in memory, and zeroed page
// memory for images. One implementation per platform; every handle releases
// what it holds when it goes out of scope.
#ifndef ZELVO_RESIZE_PLATFORM_FILE_H
#define ZELVO_RESIZE_PLATFORM_FILE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "native_path.h"

namespace zelvo {

enum class ReadStatus { kOk, kEndOfFile, kError };

// A file opened for reading.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  bool Open(const NativePath &path);
  void Close();
  // Reads exactly size bytes from the current position.
  ReadStatus ReadExact(uint8_t *buffer, size_t size);

 private:
  friend class FileBytes;
  intptr_t handle_ = -1;
};

// Memory that reads as zero until written, taken straight from the
// operating system: fresh pages need no clearing, and a large buffer may be
// backed by huge pages.
class ZeroedBuffer {
 public:
  ZeroedBuffer() = default;
  ~ZeroedBuffer();
  ZeroedBuffer(const ZeroedBuffer &) = delete;
  ZeroedBuffer &operator=(const ZeroedBuffer &) = delete;

  bool Allocate(uint64_t size);
  uint8_t *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t *data_ = nullptr;
  size_t size_ = 0;
};

enum class LoadStatus { kOk, kTooShort, kNoMemory, kError };

// The first bytes of a file, read-only in memory: mapped where the system
// can map the file, read into a buffer otherwise. A file of no known size
// (a pipe) is read into a buffer that grows with what arrives, so what its
// header claims never reserves memory by itself.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes &) = delete;
  FileBytes &operator=(const FileBytes &) = delete;

  // kTooShort when the file holds fewer than length bytes.
  LoadStatus Load(InputFile &file, uint64_t length);
  const uint8_t *data() const { return data_; }
  uint64_t size() const { return size_; }

 private:
  // A file known to hold length bytes, read whole into buffer_.
  LoadStatus LoadSized(InputFile &file, uint64_t length);
  // A stream of unknown size, read into stream_ as it arrives.
  LoadStatus LoadStream(InputFile &file, uint64_t length);

  const uint8_t *data_ = nullptr;
  uint64_t size_ = 0;
  void *mapping_ = nullptr;
  ZeroedBuffer buffer_;
  std::vector<uint8_t> stream_;
};

}  // namespace zelvo

#endif
