// SPDX-License-Identifier: MIT
// The command-line tool, run as a user runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

// Each test makes its own TempFolder, runs the built tool through RunTool, and checks the exit
// code, the two output streams and the files left behind. Exit codes fall into three groups: 0 for
// success, 1 for a run that failed on a file or stream, 2 for arguments that were refused. Results
// are checked by decoding the written BMP or by comparing bytes with another run's output. Tests
// of "-" differ by platform: Windows expects a refusal, other systems expect standard input and
// output to work.
TEST(CommandLine, ResizesTheSample) {
  TempFolder folder;
  const ToolRun run = RunTool({ZELVO_SAMPLE_PATH, Arg(folder / "half.bmp"), "50"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Pixels half = DecodeDestination(ReadBytes(folder / "half.bmp"));
  EXPECT_EQ(half.width, 48);
  EXPECT_EQ(half.height, 32);
}

TEST(CommandLine, NonAsciiFileNames) {
  TempFolder folder;
  // Outside any single code page, and an astral character besides.
  const fs::path source = folder / fs::u8path(u8"caf\u00e9 \u5199\u771f \U0001F5BC.bmp");
  const fs::path destination = folder / fs::u8path(u8"\u0161\u0101 \U0001F600.bmp");
  // The sample is copied under the new name so that the source path, and not just the destination,
  // has to survive the trip through the command line.
  WriteBytes(source, ReadBytes(fs::u8path(ZELVO_SAMPLE_PATH)));
  const ToolRun run = RunTool({Arg(source), Arg(destination), "25"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(DecodeDestination(ReadBytes(destination)).width, 24);
}

TEST(CommandLine, FailuresNameTheFileOnOneLine) {
  TempFolder folder;
  // The signature is right but the file ends inside the 14-byte file header, so it opens and then
  // fails as a source.
  WriteBytes(folder / "short.bmp", {'B', 'M'});
  const std::string sample = ZELVO_SAMPLE_PATH;
  const std::string out = Arg(folder / "out.bmp");
  // One case each for a source that does not exist, a source that is too short, and a destination
  // whose parent folder "no" was never made.
  const struct {
    Arguments arguments;
    std::string named;
  } cases[] = {
      {{Arg(folder / "absent.bmp"), out, "50"}, "absent.bmp"},
      {{Arg(folder / "short.bmp"), out, "50"}, "short.bmp"},
      {{sample, Arg(folder / "no" / "x.bmp"), "50"}, "x.bmp"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
    const ToolRun run = RunTool(c.arguments, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    // The first newline must also be the last character, which allows exactly one line. Empty
    // output would give npos on both sides and pass, so the check above is what demands some text.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  // Only the file the test wrote remains: no failed run may leave out.bmp, a partial file or the
  // folder "no".
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"short.bmp"});
}

TEST(CommandLine, BadArgumentsPrintTheUsage) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  const std::string out = Arg(folder / "out.bmp");
  // The lists cover a wrong number of arguments, text that is not a plain whole number with at
  // most one trailing percent sign, and values outside int32_t. 2147483648 and -2147483649 are
  // each one step past the range. After "--" the count must still be three.
  const Arguments cases[] = {
      {},
      {sample},
      {sample, out},
      {sample, out, "50", "extra"},
      {sample, out, "fifty"},
      {sample, out, "5.5"},
      {sample, out, ""},
      {sample, out, "2147483648"},
      {sample, out, "-2147483649"},
      {sample, out, " 50"},
      {sample, out, "+"},
      {sample, out, "-"},
      {sample, out, "0x10"},
      {sample, out, "1e3"},
      {sample, out, "50%%"},
      {sample, out, "%"},
      {sample, out, "%50"},
      {sample, out, "-%"},
      {sample, out, "50 %"},
      {sample, out, "99999999999999999999"},
      {"--", sample, out},
      {"--", sample, out, "50", "extra"},
  };
  for (const Arguments &arguments : cases) {
    // The first case has no arguments, so the list is printed whole instead of by index.
    SCOPED_TRACE(testing::PrintToString(arguments));
    const ToolRun run = RunTool(arguments, folder);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // The reason and the synopsis, not the whole help.
    EXPECT_EQ(run.err.rfind("zelvo-resize: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("\nusage: zelvo-resize [--force] SOURCE DESTINATION PERCENT\n"),
              std::string::npos)
        << run.err;
    // The full help does contain this option, as HelpAndVersion checks, so finding it here would
    // mean the whole help was printed.
    EXPECT_EQ(run.err.find("--overwrite"), std::string::npos) << run.err;
    const std::string lastLine = "\nTry 'zelvo-resize --help' for more information.\n";
    // The distance from the last match to the end equals the line's length only when nothing
    // follows it.
    EXPECT_EQ(run.err.size() - run.err.rfind(lastLine), lastLine.size()) << run.err;
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(CommandLine, PercentMayEndInAPercentSign) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  // An ASSERT, since the comparison below means nothing without this reference file.
  ASSERT_EQ(RunTool({sample, Arg(folder / "plain.bmp"), "50"}, folder).exitCode, 0);
  const ToolRun run = RunTool({sample, Arg(folder / "sign.bmp"), "50%"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadBytes(folder / "sign.bmp"), ReadBytes(folder / "plain.bmp"));
  // A negative number is still a PERCENT, not an option of the batch form.
  const ToolRun zero = RunTool({sample, Arg(folder / "zero.bmp"), "-0"}, folder);
  EXPECT_EQ(zero.exitCode, 0) << zero.err;
  // Zero percent succeeds and leaves just the headers, 14 + 40 = 54 bytes, with no pixels.
  EXPECT_EQ(ReadBytes(folder / "zero.bmp").size(), 54u);
}

#if defined(_WIN32)
TEST(CommandLine, DashForAStandardStreamIsRefusedOnWindows) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  const Arguments cases[] = {{"-", Arg(folder / "out.bmp"), "50"}, {sample, "-", "50"}};
  for (const Arguments &arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    // Standard input is supplied even here, so the refusal cannot be put down to missing input.
    const ToolRun run = RunTool(arguments, folder, fs::u8path(sample));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("not supported on Windows"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}
#else
TEST(CommandLine, DashIsStandardInputOrOutputRedirectedToFiles) {
  TempFolder folder;
  const std::string sample = ZELVO_SAMPLE_PATH;
  ASSERT_EQ(RunTool({sample, Arg(folder / "expected.bmp"), "50"}, folder).exitCode, 0);
  const auto expected = ReadBytes(folder / "expected.bmp");
  const ToolRun in = RunTool({"-", Arg(folder / "from-stdin.bmp"), "50"}, folder, sample);
  EXPECT_EQ(in.exitCode, 0) << in.err;
  EXPECT_EQ(ReadBytes(folder / "from-stdin.bmp"), expected);
  const ToolRun out = RunTool({sample, "-", "50"}, folder);
  EXPECT_EQ(out.exitCode, 0) << out.err;
  // Comparing all of standard output means that a single stray message mixed into the image would
  // fail the test.
  EXPECT_EQ(out.out, std::string(expected.begin(), expected.end()));
  const ToolRun both = RunTool({"--", "-", "-", "50"}, folder, sample);
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_EQ(both.out, std::string(expected.begin(), expected.end()));
}

TEST(CommandLine, DashFailuresNameTheStream) {
  TempFolder folder;
  std::vector<uint8_t> cut = EncodeBmp(PatternPixels(8, 6));
  // A row of 8 pixels takes 24 bytes and needs no filler, so the whole file is 54 + 6 * 24 = 198
  // bytes. Cutting it to 100 keeps the headers and 46 bytes of pixels.
  cut.resize(100);
  const struct {
    std::vector<uint8_t> bytes;
    const char *says;
  } cases[] = {
      {{'B', 'M'}, "only 2 bytes; a BMP file starts with a 14-byte file header"},
      // Read to its end, the stream's length is known too.
      {cut, "cut short: 100 bytes of the 198 its 8 x 6 pixels need"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.says);
    WriteBytes(folder / "in.bmp", c.bytes);
    const ToolRun run = RunTool({"-", Arg(folder / "out.bmp"), "50"}, folder, folder / "in.bmp");
    EXPECT_EQ(run.exitCode, 1);
    // The whole text is compared, so the stream must be called "standard input" and not "-" or the
    // path it was redirected from.
    EXPECT_EQ(run.err, "zelvo-resize: standard input: " + std::string(c.says) + "\n");
    EXPECT_FALSE(fs::exists(folder / "out.bmp"));
  }
}
#endif

TEST(CommandLine, HelpAndVersion) {
  TempFolder folder;
  const ToolRun help = RunTool({"--help"}, folder);
  EXPECT_EQ(help.exitCode, 0);
  // Help that was asked for goes to standard output with exit code 0, unlike the usage text after
  // bad arguments, which goes to standard error with 2.
  EXPECT_EQ(help.out.rfind("usage: zelvo-resize", 0), 0u);
  EXPECT_NE(help.out.find("--overwrite"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const ToolRun version = RunTool({"--version"}, folder);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("zelvo-resize ", 0), 0u);
}

}  // namespace
}  // namespace zelvo_test
