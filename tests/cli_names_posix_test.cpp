// SPDX-License-Identifier: MIT
// File names that are not UTF-8 (Latin-1 names from old archives), which a
// POSIX system allows: through both forms of the tool and through -r.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_tree_support.h"

namespace zelvo_test {
namespace {

TEST(NamesOnPosix, Latin1NamesInBothFormsAndThroughTheWalk) {
  TempFolder folder;
  const std::string cafe = "caf\xE9.bmp";  // é in Latin-1: no UTF-8 sequence
  const fs::path tree = folder / "d\xE9j\xE0";
  WriteSource(tree / cafe);
  fs::copy_file(tree / cafe, folder / "plain.bmp");
  const auto expected = LibraryOutput(folder, folder / "plain.bmp", 50);

  const fs::path single = folder / ("\xABout\xBB " + cafe);
  const ToolRun one = RunTool({(tree / cafe).string(), single.string(), "50"}, folder);
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(ReadBytes(single), expected);

  fs::create_directory(folder / "out");
  const ToolRun many =
      RunTool({"-qp50", "-o", (folder / "out").string(), (tree / cafe).string()}, folder);
  EXPECT_EQ(many.exitCode, 0) << many.err;
  EXPECT_EQ(ReadBytes(folder / "out" / cafe), expected);

  fs::create_directory(folder / "walked");
  const ToolRun walked =
      RunTool({"-qrp50", "-o", (folder / "walked").string(), tree.string()}, folder);
  EXPECT_EQ(walked.exitCode, 0) << walked.err;
  EXPECT_EQ(ReadBytes(folder / "walked" / tree.filename() / cafe), expected);

  // A failure shows the name as ls quotes it, each such byte in octal.
  const ToolRun absent =
      RunTool({(folder / "absent\xE9.bmp").string(), single.string(), "50"}, folder);
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_NE(absent.err.find("/absent'$'\\351''.bmp': cannot open the file for reading: "),
            std::string::npos)
      << absent.err;
  EXPECT_EQ(ReadBytes(single), expected);
}

}  // namespace
}  // namespace zelvo_test
