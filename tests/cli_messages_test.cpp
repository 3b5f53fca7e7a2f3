// SPDX-License-Identifier: MIT
// The tool's lines for a file it could not resize: the system's reason for
// a failed open or write, what a failed write left, and the warning for an
// image with no pixels; the same words in both forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

// The line both forms print for source, and the single-file form for
// source and destination.
struct SystemReasonCase {
  const char *what;
  std::string source;
  // Used by the single-file form alone; the batch form is given the out folder instead.
  std::string destination;
  std::string line;  // without "zelvo-resize: " and the line end
};

TEST(Messages, TheSystemsReasonInBothForms) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  WriteBytes(folder / "old.bmp", {'o', 'l', 'd'});
  fs::create_directory(folder / "out");
  const std::string absent = Arg(folder / "absent.bmp");
  const std::string noFolder = Arg(folder / "no" / "x.bmp");
  // A missing file and a missing folder have separate constants because Windows reports them with
  // different codes, while POSIX answers ENOENT for both.
  const SystemReasonCase cases[] = {
      {"missing source", absent, Arg(folder / "x.bmp"),
       absent + ": cannot open the file for reading: " + SystemText(kNoSuchFile)},
      {"missing folder of the source", Arg(folder / "no" / "a.bmp"), Arg(folder / "x.bmp"),
       Arg(folder / "no" / "a.bmp") +
           ": cannot open the file for reading: " + SystemText(kNoSuchFolder)},
      {"missing folder of the destination", sample, noFolder,
       noFolder + ": cannot write the resized image: " + SystemText(kNoSuchFolder) +
           "; nothing was written"},
  };
  for (const SystemReasonCase &c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun single = RunTool({c.source, c.destination, "50"}, folder);
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_EQ(single.err, "zelvo-resize: " + c.line + "\n");
    // The batch form has no counterpart to a destination in a missing folder, so that case is
    // skipped. The test is on the start of the path: folder/no/x.bmp is found at 0 and skipped,
    // while the second case, whose destination is folder/x.bmp, still runs. A new destination
    // whose name merely begins with "no" would be skipped too.
    if (c.destination.find(Arg(folder / "no")) != 0) {
      const ToolRun batch = RunTool({"-qp50", "-o", Arg(folder / "out"), c.source}, folder);
      EXPECT_EQ(batch.exitCode, 1);
      // The count line is expected despite -q, because a file failed.
      EXPECT_EQ(batch.err,
                "zelvo-resize: " + c.line + "\nzelvo-resize: 0 done, 0 skipped, 1 failed\n");
    }
  }
  EXPECT_EQ(Text(folder / "old.bmp"), "old");
  // A source that cannot be opened must leave nothing in the output folder, not even an empty
  // file.
  EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{});
}

TEST(Messages, AnImageWithNoPixelsIsWrittenWithAWarning) {
  TempFolder folder;
  fs::create_directory(folder / "out");
  // A single row is enough to lose the height: at 50 percent, 40 x 1 becomes 20 x 0, since half a
  // row counts as none. At 1 percent the width goes as well, 0.4 of a pixel becoming 0.
  WriteBytes(folder / "wide.bmp", EncodeBmp(PatternPixels(40, 1)));
  const struct {
    int percent;
    const char *size;
  } cases[] = {{1, "0 x 0"}, {50, "20 x 0"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.percent);
    const std::string percent = std::to_string(c.percent);
    const std::string warning = ": warning: the resized image is " + std::string(c.size) +
                                " pixels, which most programs cannot show\n";
    const fs::path single = folder / "single.bmp";
    const ToolRun one = RunTool({Arg(folder / "wide.bmp"), Arg(single), percent}, folder);
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.err, "zelvo-resize: " + Arg(single) + warning);
    // Headers alone, 14 + 40 bytes, even when the width is still 20.
    EXPECT_EQ(ReadBytes(single).size(), 54u);
    const fs::path batchOutput = folder / "out" / "wide.bmp";
    // The second round meets the wide.bmp of the first, and without --overwrite the batch form
    // would skip it instead of writing the new size.
    const ToolRun many = RunTool(
        {"-q", "--overwrite", "-p", percent, "-o", Arg(folder / "out"), Arg(folder / "wide.bmp")},
        folder);
    EXPECT_EQ(many.exitCode, 0);
    // The warning names the output, not the source. With -q and no failure there is no count line
    // after it.
    EXPECT_EQ(many.err, "zelvo-resize: " + Arg(batchOutput) + warning);
    EXPECT_EQ(ReadBytes(batchOutput), ReadBytes(single));
  }
  // An image with pixels is no warning.
  const ToolRun pixel = RunTool({Arg(folder / "wide.bmp"), Arg(folder / "p.bmp"), "100"}, folder);
  EXPECT_EQ(pixel.exitCode, 0);
  EXPECT_EQ(pixel.err, "");
}

TEST(Messages, ANulInANewlineListSaysUseMinusZero) {
  TempFolder folder;
  fs::create_directory(folder / "out");
  WriteBytes(folder / "a.bmp", EncodeBmp(PatternPixels(4, 4)));
  // The NULs are added as characters; a "\0" literal would add nothing, as it ends at once. The
  // list holds no newline, so when read by lines it is one long name with NULs inside.
  const std::string names = Arg(folder / "a.bmp") + '\0' + Arg(folder / "a.bmp") + '\0';
  WriteBytes(folder / "list", std::vector<uint8_t>(names.begin(), names.end()));
  const ToolRun run =
      RunTool({"-qp50", "-o", Arg(folder / "out"), "-f", Arg(folder / "list")}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // The unreadable list counts as one failure, although it holds two names.
  EXPECT_EQ(run.err, "zelvo-resize: " + Arg(folder / "list") +
                         ": a name holds a NUL byte; use -0 for NUL-separated names\n"
                         "zelvo-resize: 0 done, 0 skipped, 1 failed\n");
  // In the bundle -0o, the o comes last and takes the next argument as its value.
  const ToolRun withMinusZero =
      RunTool({"-qp50", "-0o", Arg(folder / "out"), "-f", Arg(folder / "list")}, folder);
  EXPECT_EQ(withMinusZero.exitCode, 1);  // the second a.bmp has the first one's output name
  // The first name is still resized: the clash fails the second entry without undoing the first.
  EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{"a.bmp"});
}

TEST(Messages, ADestinationFolderTakesTheSourcesName) {
  TempFolder folder;
  fs::create_directory(folder / "into");
  WriteBytes(folder / "a.bmp", EncodeBmp(PatternPixels(10, 6)));
  ASSERT_EQ(Resize(folder / "a.bmp", folder / "expected.bmp", 50), ZELVO_STATUS_DONE);
  for (const std::string &into : {Arg(folder / "into"), Arg(folder / "into") + "/"}) {
    SCOPED_TRACE(into);
    const ToolRun run = RunTool({Arg(folder / "a.bmp"), into, "50"}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(folder / "into" / "a.bmp"), ReadBytes(folder / "expected.bmp"));
    fs::remove(folder / "into" / "a.bmp");
  }
  // The source's own folder names the source itself: refused as cp refuses,
  // and the source is as it was.
  const std::vector<uint8_t> source = ReadBytes(folder / "a.bmp");
  const ToolRun itself = RunTool({Arg(folder / "a.bmp"), Arg(folder.path()), "50"}, folder);
  EXPECT_EQ(itself.exitCode, 2);
  EXPECT_NE(itself.err.find("are the same file\n"), std::string::npos) << itself.err;
  EXPECT_EQ(ReadBytes(folder / "a.bmp"), source);
#if !defined(_WIN32)
  // Both names as given and as joined, unquoted.
  EXPECT_EQ(itself.err, "zelvo-resize: " + Arg(folder / "a.bmp") + " and " + Arg(folder / "a.bmp") +
                            " are the same file\n");
  // Standard input has no name to give the copy.
  const ToolRun stream = RunTool({"-", Arg(folder / "into"), "50"}, folder, folder / "a.bmp");
  EXPECT_EQ(stream.exitCode, 2);
  EXPECT_EQ(stream.err, "zelvo-resize: " + Arg(folder / "into") +
                            ": is a folder, and standard input has no file name to give the copy "
                            "in it\n");
  EXPECT_EQ(NamesIn(folder / "into"), std::vector<std::string>{});
#endif
}

}  // namespace
}  // namespace zelvo_test
