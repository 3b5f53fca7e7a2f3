// SPDX-License-Identifier: MIT
// The tool's own path calls on Windows past MAX_PATH: whether an output
// exists, the folders -r makes and the walk of a source tree. The
// fixtures are made and read through their \\?\ form, which any Windows
// takes at any length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

fs::path Extended(const fs::path &path) {
  fs::path plain = path;
  return fs::path(L"\\\\?\\" + plain.make_preferred().wstring());
}

// below/<150 f>/<150 g>: a folder more than 300 characters long, made.
fs::path MakeLongFolder(const fs::path &below) {
  fs::path folder = below / std::string(150, 'f') / std::string(150, 'g');
  std::error_code error;
  fs::create_directories(Extended(folder), error);
  EXPECT_FALSE(error) << error.message();
  return folder;
}

// Removes file and the folders above it up to top, each by its \\?\ form,
// which the recursive removal does not take.
void RemoveUpTo(const fs::path &top, fs::path file) {
  std::error_code error;
  fs::remove(Extended(file), error);
  EXPECT_FALSE(error) << error.message();
  for (fs::path folder = file.parent_path(); folder != top.parent_path();
       folder = folder.parent_path()) {
    fs::remove(Extended(folder), error);
    EXPECT_FALSE(error) << folder << ": " << error.message();
  }
}

// 12 x 10 halved: 6 x 5, by the plain reference.
const Pixels &Source() {
  static const Pixels pixels = PatternPixels(12, 10);
  return pixels;
}

TEST(LongPathsOnWindows, AnOutputPastMaxPathIsSkippedUnlessOverwrite) {
  TempFolder folder;
  WriteBytes(folder / "in.bmp", EncodeBmp(Source()));
  const fs::path out = MakeLongFolder(folder / "out");
  const fs::path output = out / "in.bmp";
  ASSERT_GE(output.wstring().size(), 300u);
  WriteBytes(Extended(output), kOld);
  const Arguments batch = {"-p", "50", "-o", Arg(out), Arg(folder / "in.bmp")};

  const ToolRun skipped = RunTool(batch, folder);
  EXPECT_EQ(skipped.exitCode, 0) << skipped.err;
  EXPECT_EQ(ReadBytes(Extended(output)), kOld);
  EXPECT_NE(skipped.err.find("0 done, 1 skipped, 0 failed"), std::string::npos) << skipped.err;

  Arguments overwrite = batch;
  overwrite.push_back("--overwrite");
  const ToolRun replaced = RunTool(overwrite, folder);
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
  EXPECT_EQ(DecodeDestination(ReadBytes(Extended(output))).bgr,
            ReferenceResize(Source(), 6, 5).bgr);
  RemoveUpTo(folder / "out", output);
}

TEST(LongPathsOnWindows, ATreePastMaxPathIsWalkedAndMirrored) {
  TempFolder folder;
  const fs::path deep = MakeLongFolder(folder / "tree");
  ASSERT_GE(deep.wstring().size(), 300u);
  WriteBytes(Extended(deep / "in.bmp"), EncodeBmp(Source()));
  fs::create_directory(folder / "out");

  const ToolRun run =
      RunTool({"-r", "-p", "50", "-o", Arg(folder / "out"), Arg(folder / "tree")}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const fs::path output = folder / "out" / "tree" / deep.lexically_relative(folder / "tree");
  EXPECT_EQ(DecodeDestination(ReadBytes(Extended(output / "in.bmp"))).bgr,
            ReferenceResize(Source(), 6, 5).bgr);
  RemoveUpTo(folder / "tree", deep / "in.bmp");
  RemoveUpTo(folder / "out", output / "in.bmp");
}

}  // namespace
}  // namespace zelvo_test
