// SPDX-License-Identifier: MIT
// Lists of source names for --files-from, read a block at a time so a list
// of any length costs the memory of one block and the name being read.
#ifndef ZELVO_TOOLS_NAME_LIST_H
#define ZELVO_TOOLS_NAME_LIST_H

#include <functional>
#include <string>

#include "name_list_encoding.h"

namespace zelvo_tool {

// An open list; closed when it goes (standard input is left open).
class NameListFile {
 public:
  NameListFile() = default;
  ~NameListFile();
  NameListFile(NameListFile &&other) noexcept;
  NameListFile &operator=(NameListFile &&other) = delete;
  NameListFile(const NameListFile &) = delete;
  NameListFile &operator=(const NameListFile &) = delete;

  // Opens path, or standard input for "-"; false with the reason in why.
  bool Open(const std::string &path, std::string *why);
  const std::string &label() const { return label_; }

  // Whether the list can be read a second time, to count its names ahead:
  // a regular file other than standard input.
  bool CanBeReadAgain() const;
  // Opens the file list has open once more, to be read from its start on
  // its own; false with the reason in why.
  bool OpenAgain(const NameListFile &list, std::string *why);

  // Calls onName for each non-empty name, in order, as soon as its
  // separator (or the end of the list) is read. Stops when onName returns
  // false or an interrupt arrives. False with the reason in why when the
  // list cannot be read. A list that starts with a UTF-8 byte order mark is
  // read without it; one that starts with the UTF-16LE mark is read as
  // UTF-16LE (its names handed over in UTF-8, a '\r' before a '\n' taken
  // off), with the separator's unit (U+000A, or U+0000 for -0).
  bool ReadNames(char separator, const std::function<bool(std::string &&)> &onName,
                 std::string *why);

  // Whether the list was found to be UTF-16LE, once ReadNames began.
  bool Utf16() const { return decoder_.Utf16(); }

 private:
  // Up to size bytes into buffer: the count, 0 at the end, -1 on an error
  // (with why set) or an interrupt (with why empty).
  long ReadBlock(char *buffer, unsigned size, std::string *why);

  // Takes from name what the system's line end leaves before a '\n'
  // separator: on Windows a '\r'.
  static void TrimLineEnd(char separator, std::string *name);

  std::string label_;
  ListDecoder decoder_;
  bool standardInput_ = false;
  void *file_ = nullptr;  // the FILE * read, on Windows
  int fd_ = -1;           // the descriptor read, on POSIX systems
};

}  // namespace zelvo_tool

#endif
