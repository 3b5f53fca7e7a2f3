// SPDX-License-Identifier: MIT
// The batch form's output folder reached through a link in a sticky,
// world-writable folder: written through only when the link is one the
// folder trusts, as every destination path the library resolves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

// Test users; none needs to exist in the password file.
constexpr uid_t kNeighbour = 8000;
constexpr uid_t kFolderOwner = 8100;

TEST(BatchNeighbours, OutputFolderThroughAPlantedLinkIsNotWritten) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant links owned by other users";
  }
  TempFolder folder;
  const std::vector<uint8_t> old = {'o', 'l', 'd', '\n'};
  const fs::path sticky = folder / "sticky";
  const fs::path victim = folder / "victim";
  fs::create_directory(folder / "in");
  fs::create_directory(sticky);
  fs::create_directory(victim);
  ASSERT_EQ(chown(sticky.c_str(), kFolderOwner, kFolderOwner), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(chmod(victim.c_str(), 0700), 0);
  WriteBytes(folder / "in" / "a.bmp", EncodeBmp(PatternPixels(20, 10)));
  WriteBytes(folder / "in" / "b.bmp", EncodeBmp(PatternPixels(12, 7)));
  ASSERT_EQ(Resize(folder / "in" / "a.bmp", folder / "a-half.bmp", 50), ZELVO_STATUS_DONE);

  const struct {
    const char *what;
    uid_t linkOwner;
    bool written;
  } cases[] = {
      {"a neighbour's link", kNeighbour, false},
      {"the folder owner's link", kFolderOwner, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(victim / "a.bmp", old);
    fs::create_symlink("../victim", sticky / "thumbs");
    ASSERT_EQ(lchown((sticky / "thumbs").c_str(), c.linkOwner, c.linkOwner), 0);
    // a.bmp replaces an existing output, b.bmp is a new name.
    const ToolRun run = RunTool({"-q", "-p", "50", "-o", Arg(sticky / "thumbs"), "--overwrite",
                                 Arg(folder / "in" / "a.bmp"), Arg(folder / "in" / "b.bmp")},
                                folder);
    EXPECT_EQ(run.exitCode, c.written ? 0 : 1) << run.err;
    if (c.written) {
      EXPECT_EQ(NamesIn(victim), (std::vector<std::string>{"a.bmp", "b.bmp"}));
      EXPECT_EQ(ReadBytes(victim / "a.bmp"), ReadBytes(folder / "a-half.bmp"));
    } else {
      EXPECT_EQ(NamesIn(victim), std::vector<std::string>{"a.bmp"});
      EXPECT_EQ(ReadBytes(victim / "a.bmp"), old);
    }
    EXPECT_EQ(NamesIn(sticky), std::vector<std::string>{"thumbs"});
    fs::remove(sticky / "thumbs");
    fs::remove(victim / "b.bmp");
  }
}

}  // namespace
}  // namespace zelvo_test
