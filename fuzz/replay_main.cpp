// SPDX-License-Identifier: MIT
// Replays saved inputs through the fuzz target's checks without libFuzzer,
// so a corpus or a crash can be rerun with any compiler.
//
//   zelvo_fuzz_replay [--as-source] PATH...
//
// Each PATH is a file or a folder (its files, recursively). A file is one
// fuzz input: a source file and two bytes of scale. After --as-source the
// files are plain BMP files, each run at every scale of the table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "resize_fuzzer.h"

namespace fs = std::filesystem;

namespace {

bool ReadAll(const fs::path &path, std::vector<uint8_t> *bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool CollectFiles(const fs::path &path, std::vector<fs::path> *files) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
      // Dot files (.gitkeep) hold no input.
      if (it->is_regular_file(error) && it->path().filename().string().rfind('.', 0) != 0) {
        files->push_back(it->path());
      }
    }
    return !error;
  }
  if (fs::is_regular_file(path, error)) {
    files->push_back(path);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  bool asSource = false;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--as-source") == 0) {
      asSource = true;
      continue;
    }
    std::vector<fs::path> found;
    if (!CollectFiles(argv[i], &found)) {
      std::fprintf(stderr, "zelvo_fuzz_replay: %s: not a readable file or folder\n", argv[i]);
      return 2;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }

  unsigned long inputs = 0;
  for (const fs::path &file : files) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(file, &bytes)) {
      std::fprintf(stderr, "zelvo_fuzz_replay: %s: cannot read\n", file.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s\n", file.c_str());
    if (!asSource) {
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++inputs;
      continue;
    }
    // The table's codes, 0xFFF0 to 0xFFFF, as the two trailing bytes.
    bytes.push_back(0);
    bytes.push_back(0xFF);
    for (unsigned code = 0xF0; code <= 0xFF; ++code) {
      bytes[bytes.size() - 2] = static_cast<uint8_t>(code);
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++inputs;
    }
  }
  std::printf("zelvo_fuzz_replay: %lu inputs from %zu files passed\n", inputs, files.size());
  return 0;
}
