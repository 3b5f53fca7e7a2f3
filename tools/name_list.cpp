// SPDX-License-Identifier: MIT
#include "name_list.h"

#include <cstring>
#include <utility>
#include <vector>

#include "console.h"

namespace zelvo_tool {

NameListFile::NameListFile(NameListFile &&other) noexcept
    : label_(std::move(other.label_)),
      decoder_(std::move(other.decoder_)),
      standardInput_(other.standardInput_),
      file_(other.file_),
      fd_(other.fd_) {
  other.file_ = nullptr;
  other.fd_ = -1;
}

namespace {

// A UTF-16LE list comes from Windows, with CR LF line ends on every system.
void TrimCarriageReturn(bool utf16, char separator, std::string *name) {
  if (utf16 && separator == '\n' && !name->empty() && name->back() == '\r') {
    name->pop_back();
  }
}

}  // namespace

bool NameListFile::ReadNames(char separator, const std::function<bool(std::string &&)> &onName,
                             std::string *why) {
  std::vector<char> block(64 * 1024);
  std::string text;
  std::string name;
  for (bool atEnd = false; !atEnd;) {
    if (Interrupted()) {
      return true;
    }
    const long count = ReadBlock(block.data(), static_cast<unsigned>(block.size()), why);
    if (count < 0) {
      return why->empty();
    }
    atEnd = count == 0;
    text.clear();
    decoder_.Decode(block.data(), static_cast<size_t>(count), atEnd, &text);
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
      const char *stop = static_cast<const char *>(std::memchr(p, separator, end - p));
      if (stop == nullptr) {
        name.append(p, end);
        break;
      }
      name.append(p, stop);
      p = stop + 1;
      TrimLineEnd(separator, &name);
      TrimCarriageReturn(decoder_.Utf16(), separator, &name);
      if (!name.empty() && !onName(std::move(name))) {
        return true;
      }
      name.clear();
    }
  }
  TrimLineEnd(separator, &name);
  TrimCarriageReturn(decoder_.Utf16(), separator, &name);
  if (!name.empty()) {
    onName(std::move(name));
  }
  return true;
}

}  // namespace zelvo_tool
