// SPDX-License-Identifier: MIT
// The tool's batch form: zelvo-resize -p PERCENT -o FOLDER SOURCE...
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

// Sources of different sizes and contents in folder/in, and an empty
// folder/out; names[i] is the file name of sources[i].
struct BatchFixture {
  std::vector<fs::path> sources;
  std::vector<std::string> names;
  fs::path out;
};

// Builds the shared starting state for the tests here: folder/in filled with valid BMP files,
// folder/out empty. The names are taken as UTF-8 and pass through u8path, so they may hold
// characters beyond ASCII. Call it before adding other files to folder/in, since it creates that
// folder.
BatchFixture MakeSources(const TempFolder &folder, const std::vector<std::string> &names) {
  BatchFixture fixture;
  fs::create_directory(folder / "in");
  fixture.out = folder / "out";
  fs::create_directory(fixture.out);
  for (size_t i = 0; i < names.size(); ++i) {
    // The size grows with the index: 9 by 6 for the first source, 14 by 11 for the second, 19 by
    // 16 for the third. The seed i + 1 varies the pixels too, so an output written under another
    // source's name cannot match by chance.
    const int32_t side = 9 + 5 * static_cast<int32_t>(i);
    const fs::path source = folder / "in" / fs::u8path(names[i]);
    WriteBytes(source, EncodeBmp(PatternPixels(side, side - 3, static_cast<uint32_t>(i + 1))));
    fixture.sources.push_back(source);
    fixture.names.push_back(names[i]);
  }
  return fixture;
}

// What the library writes for the source at the percentage.
std::vector<uint8_t> Expected(const TempFolder &folder, const fs::path &source, int32_t percent) {
  // The scratch file lies beside in and out, not inside them, so the NamesIn checks on those
  // folders never see it.
  const fs::path scratch = folder / "expected.bmp";
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be used
  // in a function that returns one.
  EXPECT_EQ(Resize(source, scratch, percent), ZELVO_STATUS_DONE);
  auto bytes = ReadBytes(scratch);
  fs::remove(scratch);
  return bytes;
}

// Takes its argument by value, so the caller's list keeps source order and names[i] still belongs
// to sources[i]. The result is for comparing with a folder listing, which knows nothing of source
// order.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the single-file form on each source first, then the batch form over all of them once per
// spelling, and compares the outputs byte for byte with the earlier ones.
TEST(BatchForm, OutputsAreThoseOfTheSingleFileForm) {
  TempFolder folder;
  const BatchFixture fixture =
      MakeSources(folder, {"a.bmp", "b.bmp", u8"caf\u00e9 \U0001F5BC.bmp", "d e.bmp"});
  std::vector<std::vector<uint8_t>> expected;
  for (const fs::path &source : fixture.sources) {
    const ToolRun single = RunTool({Arg(source), Arg(folder / "single.bmp"), "75"}, folder);
    // Fatal, since single.bmp is reused for each source: after a failed run it could be absent or
    // still hold the previous source's result.
    ASSERT_EQ(single.exitCode, 0) << single.err;
    expected.push_back(ReadBytes(folder / "single.bmp"));
  }
  fs::remove(folder / "single.bmp");
  const std::string out = Arg(fixture.out);
  // The same run spelled in the ways the options may be written.
  const Arguments spellings[] = {
      {"-p", "75", "-o", out},
      {"--percent=75%", "--output-dir=" + out, "-j", "1"},
      {"-p75", "-o" + out, "-j3", "--quiet"},
      {"--percent", "75", "--output-dir", out, "--jobs=2", "-q", "--"},
  };
  for (const Arguments &options : spellings) {
    SCOPED_TRACE(testing::PrintToString(options));
    Arguments arguments = options;
    for (const fs::path &source : fixture.sources) {
      arguments.push_back(Arg(source));
    }
    // All the spellings write into the same folder, so from the second one on every output already
    // exists. Without this option those files would be skipped and the summary on standard error
    // would break the check for empty output. In the spellings without "--" it also shows that an
    // option may follow the sources.
    arguments.push_back("--overwrite");
    if (options.back() == "--") {
      // After "--" the word --overwrite would be read as a source name. In that spelling "--" is
      // at index 6, behind six option words; the rotation moves the last element to index 6 and
      // shifts "--" and the sources up by one.
      std::rotate(arguments.begin() + 6, arguments.end() - 1, arguments.end());  // before "--"
    }
    const ToolRun run = RunTool(arguments, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");  // nothing skipped or failed, and not a terminal
    EXPECT_EQ(run.out, "");
    // Comparing the whole listing also catches extra files, such as a temporary file left behind.
    EXPECT_EQ(NamesIn(fixture.out), Sorted(fixture.names));
    for (size_t i = 0; i < fixture.sources.size(); ++i) {
      EXPECT_EQ(ReadBytes(fixture.out / fs::u8path(fixture.names[i])), expected[i])
          << fixture.names[i];
    }
  }
}

TEST(BatchForm, ExistingOutputsAreSkippedUnlessOverwriteIsGiven) {
  TempFolder folder;
  const BatchFixture fixture = MakeSources(folder, {"a.bmp", "b.bmp"});
  // Three bytes that no resize could produce, so finding them unchanged proves the file was not
  // rewritten.
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteBytes(fixture.out / "a.bmp", old);
  const Arguments batch = {
      "-p", "50", "-o", Arg(fixture.out), Arg(fixture.sources[0]), Arg(fixture.sources[1])};

  const ToolRun skip = RunTool(batch, folder);
  EXPECT_EQ(skip.exitCode, 0) << skip.err;  // a skip is not a failure
  // The summary appears here because one file was skipped; the run below, where both are done, is
  // expected to print nothing.
  EXPECT_EQ(skip.err, "zelvo-resize: 1 done, 1 skipped, 0 failed\n");
  EXPECT_EQ(ReadBytes(fixture.out / "a.bmp"), old);
  EXPECT_EQ(ReadBytes(fixture.out / "b.bmp"), Expected(folder, fixture.sources[1], 50));

  Arguments overwrite = batch;
  overwrite.push_back("--overwrite");
  const ToolRun replace = RunTool(overwrite, folder);
  EXPECT_EQ(replace.exitCode, 0) << replace.err;
  EXPECT_EQ(replace.err, "");
  EXPECT_EQ(ReadBytes(fixture.out / "a.bmp"), Expected(folder, fixture.sources[0], 50));
  EXPECT_EQ(NamesIn(fixture.out), Sorted(fixture.names));
}

TEST(BatchForm, SourcesResizedInTheirOwnFolder) {
  TempFolder folder;
  const BatchFixture fixture = MakeSources(folder, {"a.bmp", "b.bmp"});
  // Worked out before the tool runs, because the run with --overwrite replaces this source and the
  // original pixels are then gone.
  const auto expectedA = Expected(folder, fixture.sources[0], 200);
  const auto originalB = ReadBytes(fixture.sources[1]);
  const std::string in = Arg(folder / "in");
  // Without --overwrite the source is the existing output: left alone.
  const ToolRun skip = RunTool({"-p", "200", "-o", in, Arg(fixture.sources[1])}, folder);
  EXPECT_EQ(skip.exitCode, 0);
  EXPECT_EQ(ReadBytes(fixture.sources[1]), originalB);
  const ToolRun replace =
      RunTool({"-p", "200", "-o", in, "--overwrite", Arg(fixture.sources[0])}, folder);
  EXPECT_EQ(replace.exitCode, 0) << replace.err;
  EXPECT_EQ(ReadBytes(fixture.sources[0]), expectedA);
  // Outputs replace their sources under the same names, and nothing else may remain in the folder.
  EXPECT_EQ(NamesIn(folder / "in"), Sorted(fixture.names));
}

TEST(BatchForm, ALaterSourceWithTheSameNameFails) {
  TempFolder folder;
  const BatchFixture fixture = MakeSources(folder, {"x.bmp", "y.bmp"});
  fs::create_directory(folder / "other");
  const fs::path twin = folder / "other" / "x.bmp";
  // At 30 by 20 this picture differs in size and content from in/x.bmp, which is 9 by 6, so the
  // bytes of out/x.bmp tell which of the two was written.
  WriteBytes(twin, EncodeBmp(PatternPixels(30, 20, 99)));
  // The twin stands between the two good sources, so y.bmp being done shows that the run goes on
  // after the clash.
  const ToolRun run = RunTool({"-p", "50", "-o", Arg(fixture.out), Arg(fixture.sources[0]),
                               Arg(twin), Arg(fixture.sources[1])},
                              folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zelvo-resize: " + Arg(twin) +
                         ": another source in this run has the same name\n"
                         "zelvo-resize: 2 done, 0 skipped, 1 failed\n");
  // The first source with the name keeps the output; the twin must not have replaced it.
  EXPECT_EQ(ReadBytes(fixture.out / "x.bmp"), Expected(folder, fixture.sources[0], 50));
  EXPECT_EQ(NamesIn(fixture.out), Sorted({"x.bmp", "y.bmp"}));
}

TEST(BatchForm, NamesFromAListFileOrStandardInput) {
  TempFolder folder;
  const BatchFixture fixture = MakeSources(folder, {"a.bmp", "with space.bmp", "c.bmp", "d.bmp"});
  const struct {
    bool nul;
    bool fromStandardInput;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.nul ? "NUL" : "newline") +
                 (c.fromStandardInput ? ", standard input" : ", a file"));
    // Starting each case with an empty folder means no output can be left from the case before,
    // and no --overwrite is needed.
    fs::remove_all(fixture.out);
    fs::create_directory(fixture.out);
    // The first source on the command line, the others from the list; an
    // empty entry is no name, and the last name needs no separator.
    std::string list;
    // Built by count, because a NUL in a string literal would end the string when converted.
    const std::string separator(1, c.nul ? '\0' : '\n');
    for (size_t i = 1; i < fixture.sources.size(); ++i) {
      // The separator is doubled after the first listed name, which makes the empty entry. With
      // newlines the list reads "with space.bmp", an empty line, "c.bmp", "d.bmp", each name with
      // its folder in front.
      list += Arg(fixture.sources[i]) + (i == 1 ? separator + separator : separator);
    }
    // Drops the separator after the last name.
    list.pop_back();
    const fs::path listPath = folder / "list.txt";
    WriteBytes(listPath, std::vector<uint8_t>(list.begin(), list.end()));
    Arguments arguments = {"-p",
                           "50",
                           "-o",
                           Arg(fixture.out),
                           Arg(fixture.sources[0]),
                           "-f",
                           c.fromStandardInput ? std::string("-") : Arg(listPath)};
    if (c.nul) {
      arguments.push_back("-0");
    }
    const ToolRun run = RunTool(arguments, folder, c.fromStandardInput ? listPath : fs::path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(NamesIn(fixture.out), Sorted(fixture.names));
    for (size_t i = 0; i < fixture.sources.size(); ++i) {
      EXPECT_EQ(ReadBytes(fixture.out / fs::u8path(fixture.names[i])),
                Expected(folder, fixture.sources[i], 50));
    }
  }
}

// text (UTF-8) as UTF-16LE bytes.
std::vector<uint8_t> Utf16LittleEndian(const std::string &text) {
  std::vector<uint8_t> bytes;
  // Appends one 16-bit unit, low byte first: 0xD83D becomes 3D D8. The value must be below
  // 0x10000, as higher bits are lost in the casts.
  const auto unit = [&bytes](uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
  };
  // The index moves on by the length of each character, at the end of the decoding step. The text
  // must be well-formed UTF-8, as the lead byte alone decides how many bytes are read.
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 the lead gives 3, and (3 << 6) | 0x29 is 0xE9.
    uint32_t code = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    i += length;
    if (code >= 0x10000) {
      // Characters beyond 16 bits become a surrogate pair. F0 9F 98 80 decodes to 0x1F600; less
      // 0x10000 that is 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give
      // 0xDE00.
      unit(0xD800 + ((code - 0x10000) >> 10));
      unit(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      unit(code);
    }
  }
  return bytes;
}

// Lists as Windows tools write them: Notepad's and Out-File's UTF-8 with a
// byte order mark, and Windows PowerShell 5.1's UTF-16LE with one, with
// either line end or NUL-separated (-0). Every name is taken as it is.
TEST(BatchForm, ListsWithAByteOrderMarkAreReadInTheirEncoding) {
  TempFolder folder;
  const BatchFixture fixture =
      MakeSources(folder, {"a.bmp", "caf\xC3\xA9.bmp", "\xF0\x9F\x98\x80.bmp"});
  const struct {
    const char *what;
    bool utf16;
    const char *separator;
    bool nul;
  } cases[] = {{"UTF-8, LF", false, "\n", false},
               {"UTF-16LE, CR LF", true, "\r\n", false},
               {"UTF-16LE, LF", true, "\n", false},
               {"UTF-16LE, NUL", true, "", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(fixture.out);
    fs::create_directory(fixture.out);
    std::string list;
    for (const fs::path &source : fixture.sources) {
      // The NUL is added by count because a const char pointer cannot carry it as text. Once
      // converted to UTF-16LE it is a unit of two zero bytes.
      list += Arg(source) + (c.nul ? std::string(1, '\0') : std::string(c.separator));
    }
    std::vector<uint8_t> bytes;
    if (c.utf16) {
      // The mark U+FEFF in little-endian order. It precedes the first name directly, so a reader
      // that kept it as text would look for a wrong file and fail on a.bmp.
      bytes = {0xFF, 0xFE};
      const std::vector<uint8_t> units = Utf16LittleEndian(list);
      bytes.insert(bytes.end(), units.begin(), units.end());
    } else {
      bytes = {0xEF, 0xBB, 0xBF};
      bytes.insert(bytes.end(), list.begin(), list.end());
    }
    const fs::path listPath = folder / "list.txt";
    WriteBytes(listPath, bytes);
    // Every source comes from the list here, none from the command line, so the outputs depend on
    // the decoding alone.
    Arguments arguments = {"-p", "50", "-o", Arg(fixture.out), "-f", Arg(listPath)};
    if (c.nul) {
      arguments.push_back("-0");
    }
    const ToolRun run = RunTool(arguments, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(NamesIn(fixture.out), Sorted(fixture.names));
  }
}

// A UTF-16LE list whose name holds a lone surrogate: that name fails alone.
TEST(BatchForm, AUtf16NameThatIsNoTextFailsAlone) {
  TempFolder folder;
  const BatchFixture fixture = MakeSources(folder, {"a.bmp"});
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  const std::vector<uint8_t> first = Utf16LittleEndian(Arg(fixture.sources[0]) + "\r\n");
  bytes.insert(bytes.end(), first.begin(), first.end());
  // The unit 0xD800 opens a surrogate pair, but 'b' follows instead of a low surrogate; then come
  // CR and LF as units.
  bytes.insert(bytes.end(), {0x00, 0xD8, 'b', 0x00, '\r', 0x00, '\n', 0x00});
  const fs::path listPath = folder / "list.txt";
  WriteBytes(listPath, bytes);
  const ToolRun run = RunTool({"-p", "50", "-o", Arg(fixture.out), "-f", Arg(listPath)}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // The octal bytes 355 240 200 are ED A0 80, the three-byte pattern for 0xD800, shown escaped in
  // shell quoting so that the message itself stays printable.
  EXPECT_EQ(run.err,
            "zelvo-resize: $'\\355\\240\\200''b': not valid UTF-16\n"
            "zelvo-resize: 1 done, 0 skipped, 1 failed\n");
  EXPECT_EQ(NamesIn(fixture.out), Sorted(fixture.names));
}

TEST(BatchForm, OneBadFileDoesNotStopTheOthers) {
  TempFolder folder;
  const BatchFixture fixture = MakeSources(folder, {"a.bmp", "b.bmp"});
  // Only the two signature bytes, so the file opens but ends inside its header; the absent file
  // cannot be opened at all. The two failures thus arise at different stages.
  WriteBytes(folder / "in" / "short.bmp", {'B', 'M'});
  const fs::path absent = folder / "in" / "absent.bmp";
  const ToolRun run =
      RunTool({"-p", "50", "-o", Arg(fixture.out), Arg(fixture.sources[0]),
               Arg(folder / "in" / "short.bmp"), Arg(absent), Arg(fixture.sources[1])},
              folder);
  EXPECT_EQ(run.exitCode, 1);
  // One line each, worded as the single-file form words them; the order of
  // the two depends on which worker gets there first.
  const std::string shortLine = "zelvo-resize: " + Arg(folder / "in" / "short.bmp") +
                                ": only 2 bytes; a BMP file starts with a 14-byte file header\n";
  const std::string absentLine = "zelvo-resize: " + Arg(absent) +
                                 ": cannot open the file for reading: " + SystemText(kNoSuchFile) +
                                 "\n";
  const std::string summary = "zelvo-resize: 2 done, 0 skipped, 2 failed\n";
  // Either order of the two messages passes, but the summary must come last.
  EXPECT_TRUE(run.err == shortLine + absentLine + summary ||
              run.err == absentLine + shortLine + summary)
      << run.err;
  EXPECT_EQ(NamesIn(fixture.out), Sorted(fixture.names));  // nothing for the bad ones
  for (size_t i = 0; i < fixture.sources.size(); ++i) {
    EXPECT_EQ(ReadBytes(fixture.out / fixture.names[i]), Expected(folder, fixture.sources[i], 50));
  }
}

// Exit status 2 marks a command line that cannot be run, as against 1 for a run in which some file
// failed.
TEST(BatchForm, BadArgumentsExitWithTwoAndWriteNothing) {
  TempFolder folder;
  const BatchFixture fixture = MakeSources(folder, {"a.bmp"});
  const std::string source = Arg(fixture.sources[0]);
  const std::string out = Arg(fixture.out);
  const struct {
    Arguments arguments;
    const char *says;
  } cases[] = {
      {{"-p", "50", "-o", Arg(folder / "missing"), source}, "no such folder"},
      {{"-p", "50", "-o", source, source}, "not a folder"},
      {{"-p", "50", source}, "Try 'zelvo-resize --help'"},
      {{"-o", out, source}, "Try 'zelvo-resize --help'"},
      {{"-p", "50", "-o", out}, "no SOURCE given"},
      {{"-p", "fifty", "-o", out, source}, "PERCENT must be"},
      {{"-p", "5.5%", "-o", out, source}, "PERCENT must be"},
      {{"-p", "50", "-o", out, "-j", "0", source}, "--jobs"},
      {{"-p", "50", "-o", out, "--jobs=many", source}, "--jobs"},
      {{"-p", "50", "-o", out, "--frobnicate", source}, "unknown option"},
      {{"-p", "50", "-o", out, "-x", source}, "unknown option"},
      {{"-p", "50", "-o", out, "--overwrite=yes", source}, "takes no value"},
      {{"-o", out, source, "-p"}, "needs a value"},
      {{"-p", "50", "-o", out, "-f", Arg(folder / "no-list.txt")}, "no-list.txt"},
      {{"-q", source}, "Try 'zelvo-resize --help'"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ToolRun run = RunTool(c.arguments, folder);
    EXPECT_EQ(run.exitCode, 2);
    // Only a telling part of the message is compared, so the rest of the wording may change
    // without breaking the test.
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // Checked once after all the cases, most of which name a valid source: the arguments must be
  // rejected before any file is resized, even where the mistake is the last word.
  EXPECT_EQ(NamesIn(fixture.out), std::vector<std::string>{});
}

}  // namespace
}  // namespace zelvo_test
