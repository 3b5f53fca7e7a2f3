// SPDX-License-Identifier: MIT
// Lists of names on Windows that are not UTF-8: cmd writes redirected
// output in the console's code page (dir /b > list.txt), where café.bmp is
// the byte 0xE9. Such a name fails alone, saying what to do; the others
// are resized and the run ends with its summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

TEST(ListsOnWindows, ANameInACodePageFailsAloneAndTheOthersAreDone) {
  TempFolder folder;
  fs::create_directory(folder / "in");
  const fs::path out = folder / "out";
  fs::create_directory(out);
  WriteBytes(folder / "in" / "a.bmp", EncodeBmp(PatternPixels(12, 10)));
  WriteBytes(folder / "in" / fs::u8path("caf\xC3\xA9.bmp"), EncodeBmp(PatternPixels(14, 10)));
  WriteBytes(folder / "in" / "z.bmp", EncodeBmp(PatternPixels(16, 10)));
  const std::string in = Arg(folder / "in") + "\\";
  const std::string list = in + "a.bmp\r\n" + in + "caf\xE9.bmp\r\n" + in + "z.bmp\r\n";
  WriteBytes(folder / "list.txt", std::vector<uint8_t>(list.begin(), list.end()));
  const ToolRun run = RunTool({"-p", "50", "-o", Arg(out), "-f", Arg(folder / "list.txt")}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zelvo-resize: '" + in +
                         "caf'$'\\351''.bmp': not valid UTF-8; save the list as UTF-8\n" +
                         "zelvo-resize: 2 done, 0 skipped, 1 failed\n");
  EXPECT_EQ(NamesIn(out), (std::vector<std::string>{"a.bmp", "z.bmp"}));
}

}  // namespace
}  // namespace zelvo_test
