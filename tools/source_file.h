// SPDX-License-Identifier: MIT
// A source opened once by the tool, without waiting, before the library
// reads it: on Linux the library is handed that very file, on Windows the
// file is held so that its name cannot lead elsewhere until the call is
// over; either way what was checked is what is read, and a refusal is
// explained from that file. One implementation per system, in posix/ and
// windows/.
#ifndef ZELVO_TOOLS_SOURCE_FILE_H
#define ZELVO_TOOLS_SOURCE_FILE_H

#include <cstdint>
#include <string>

namespace zelvo_tool {

struct Failure;

enum class SourceKind {
  kFile,    // a regular file, open
  kFolder,  // a folder: not opened
  kOther,   // a FIFO, a device, a socket: not opened
  kFailed,  // could not be opened; the system's error in errno
};

// Whether sources and -r's output folders can be handed to the library as
// the files the tool opened; false with why when they cannot (on Linux, no
// /proc mounted).
bool OpenFilesCanBeHandedOver(std::string *why);

class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(SourceFile &&other) noexcept;
  SourceFile &operator=(SourceFile &&other) noexcept;
  SourceFile(const SourceFile &) = delete;
  SourceFile &operator=(const SourceFile &) = delete;

  // Opens the file path names (links followed) without opening what is
  // behind it: a FIFO's open does not wait for a writer, a device's is not
  // made.
  SourceKind OpenNamed(const std::string &path);

  // The name under which the library opens this very file: on Linux
  // /proc/self/fd/N.
  const std::string &LibraryName() const { return libraryName_; }

  // Takes an open handle that the system's code checked to be a regular
  // file.
  void Adopt(intptr_t handle);
  void Close();

  // Before the library is called with destination: where that names this
  // very file (a file resized over itself), whatever the tool holds must
  // let the library's replace of it through.
  void LetReplaceThrough(const std::string &destination);

  // Fills in failure where a refusal's reason comes from: the very file
  // the library was handed, never its name opened again; or, where that
  // cannot be had, that the reason is the status alone.
  void TellRefusalSource(Failure *failure) const;

 private:
  intptr_t handle_ = -1;
  std::string libraryName_;
  bool sharesDeletion_ = false;  // Windows: held so that the call may replace it
};

}  // namespace zelvo_tool

#endif
