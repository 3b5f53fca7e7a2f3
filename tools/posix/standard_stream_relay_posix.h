// SPDX-License-Identifier: MIT
// "-" in the single-file form on POSIX systems. Standard input or output
// may be anything (a file at some offset, one opened for appending, a
// socket, a terminal), and the library would replace a file or refuse a
// socket it is given by name. So each is handed to the library as a pipe
// of this process, which it reads forward or writes in place, and a thread
// copies between that pipe and descriptor 0 or 1 as cat would: from the
// current offset, to the current offset or the end under O_APPEND.
#ifndef ZELVO_TOOLS_POSIX_STANDARD_STREAM_RELAY_POSIX_H
#define ZELVO_TOOLS_POSIX_STANDARD_STREAM_RELAY_POSIX_H

#include <string>
#include <thread>

#include "posix/descriptor_posix.h"

namespace zelvo_tool {

// Standard input to the library.
class InputRelay {
 public:
  InputRelay() = default;
  ~InputRelay() { Finish(); }
  InputRelay(const InputRelay &) = delete;
  InputRelay &operator=(const InputRelay &) = delete;

  // Starts copying; *path is the name to give the library. False with the
  // reason in why.
  bool Start(std::string *path, std::string *why);
  // Once the library returned: stops copying, dropping what it did not
  // read. The errno of a failed read of standard input, or 0.
  int Finish();

 private:
  void Copy();

  Descriptor readEnd_;
  Descriptor writeEnd_;
  Descriptor wakeRead_;  // becomes readable when the copy is to stop
  Descriptor wakeWrite_;
  std::thread thread_;
  int error_ = 0;
};

// The library to standard output.
class OutputRelay {
 public:
  OutputRelay() = default;
  ~OutputRelay() { Finish(nullptr); }
  OutputRelay(const OutputRelay &) = delete;
  OutputRelay &operator=(const OutputRelay &) = delete;

  bool Start(std::string *path, std::string *why);
  // Once the library returned: waits until all it wrote is on standard
  // output. False, with the system's reason in why, when writing there
  // failed (the library's writes then failed too).
  bool Finish(std::string *why);

 private:
  void Copy();

  Descriptor readEnd_;
  Descriptor writeEnd_;
  std::thread thread_;
  int error_ = 0;
};

}  // namespace zelvo_tool

#endif
