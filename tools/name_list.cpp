// SPDX-License-Identifier: MIT
#include "name_list.h"

#include <cstring>
#include <utility>
#include <vector>

#include "console.h"

namespace zelvo_tool {

NameListFile::NameListFile(NameListFile &&other) noexcept
    : label_(std::move(other.label_)),
      standardInput_(other.standardInput_),
      file_(other.file_),
      fd_(other.fd_) {
  // The moved-from list gives up its handle, so two objects never hold the same open file.
  other.file_ = nullptr;
  other.fd_ = -1;
}

bool NameListFile::ReadNames(char separator, const std::function<bool(std::string &&)> &onName,
                             std::string *why) {
  std::vector<char> block(64 * 1024);
  // Lives outside the read loop because a name may span blocks: "ab" ending one block and "c"
  // starting the next make "abc".
  std::string name;
  for (;;) {
    if (Interrupted()) {
      return true;
    }
    const long count = ReadBlock(block.data(), static_cast<unsigned>(block.size()), why);
    if (count < 0) {
      // An empty why means an interrupt, which counts as an ordinary stop and not as a failed
      // read.
      return why->empty();
    }
    if (count == 0) {
      break;
    }
    const char *p = block.data();
    const char *end = p + count;
    while (p < end) {
      const char *stop = static_cast<const char *>(std::memchr(p, separator, end - p));
      if (stop == nullptr) {
        name.append(p, end);
        break;
      }
      name.append(p, stop);
      p = stop + 1;
      // Trimmed before the empty test, so a line holding nothing but its line end is not passed
      // on.
      TrimLineEnd(separator, &name);
      if (!name.empty() && !onName(std::move(name))) {
        return true;
      }
      // A moved-from string has no guaranteed content, so it is cleared before the next name is
      // appended.
      name.clear();
    }
  }
  // The last name may lack a separator and is still delivered.
  TrimLineEnd(separator, &name);
  if (!name.empty()) {
    onName(std::move(name));
  }
  return true;
}

}  // namespace zelvo_tool
