// SPDX-License-Identifier: MIT
// Small trees of sources for the tool's -r, and what a tree of outputs holds.
#ifndef ZELVO_TESTS_CLI_TREE_SUPPORT_H
#define ZELVO_TESTS_CLI_TREE_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {

// Every file and link under folder, as sorted paths with "/" between
// components; folders show only through what is in them.
inline std::vector<std::string> FilesUnder(const fs::path &folder) {
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_directory() || it->is_symlink()) {
      names.push_back(fs::relative(it->path(), folder).generic_u8string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A different small source at each call.
inline void WriteSource(const fs::path &path) {
  static uint32_t seed = 1;
  const int32_t side = 7 + static_cast<int32_t>(seed % 5) * 3;
  fs::create_directories(path.parent_path());
  WriteBytes(path, EncodeBmp(PatternPixels(side, side + 2, seed++)));
}

// What the library writes for the source at the percentage.
inline std::vector<uint8_t> LibraryOutput(const TempFolder &folder, const fs::path &source,
                                          int32_t percent) {
  const fs::path scratch = folder / "expected.bmp";
  EXPECT_EQ(Resize(source, scratch, percent), ZELVO_STATUS_DONE) << source;
  auto bytes = ReadBytes(scratch);
  fs::remove(scratch);
  return bytes;
}

}  // namespace zelvo_test

#endif
