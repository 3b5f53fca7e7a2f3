// SPDX-License-Identifier: MIT
// How a list of names is encoded, told by its first bytes: a UTF-8 byte
// order mark (Notepad, Out-File -Encoding utf8) is skipped; a UTF-16LE one
// (Windows PowerShell 5.1's >, Out-File) makes the list UTF-16LE, which is
// read as UTF-8; any other list is read as the bytes it holds.
#ifndef ZELVO_TOOLS_NAME_LIST_ENCODING_H
#define ZELVO_TOOLS_NAME_LIST_ENCODING_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelvo_tool {

class ListDecoder {
 public:
  // Appends to text what the next count bytes of the list hold, in UTF-8
  // for a UTF-16LE list; bytes that may start a mark wait for the next
  // call. atEnd: there are no more bytes.
  void Decode(const char *bytes, size_t count, bool atEnd, std::string *text);

  bool Utf16() const { return state_ == State::kUtf16; }

  // Whether a name of a UTF-16LE list held a unit that is no character (a
  // lone surrogate, or a last byte without its pair), which Decode writes
  // as the three bytes of that surrogate: never part of valid UTF-8.
  static bool HoldsUndecodable(const std::string &name);

 private:
  enum class State { kUndecided, kBytes, kUtf16 };
  void TellEncoding(bool atEnd);
  void DecodeUtf16(const char *bytes, size_t count, bool atEnd, std::string *text);

  State state_ = State::kUndecided;
  std::string head_;            // the first bytes, until they tell the encoding
  int oddByte_ = -1;            // a unit's first byte, read without its second
  uint32_t highSurrogate_ = 0;  // read without the low one that follows it
};

}  // namespace zelvo_tool

#endif
