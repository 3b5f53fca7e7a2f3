// SPDX-License-Identifier: MIT
// The options of both forms, read by one parser: one table of cases, each
// spelled for the single-file form and for the batch form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace zelvo_test {
namespace {

// says: text on standard output or error; an exit of 0 with nothing to say
// wrote the output (DESTINATION, or OUT/a.bmp).
struct Expect {
  // A name may be part of an argument, as in -oOUT.
  Arguments arguments;  // SRC, DST and OUT stand for the fixture's names
  int exitCode;
  // Null when the run must write its output. With a text and an exit code of 0, as for --help, no
  // output may appear.
  const char *says;
};

struct OptionCase {
  const char *what;
  Expect single;
  Expect batch;
};

// Every case that writes uses 50 percent, because Check compares with a single expected image.
// Some cases differ between the forms: -5 is one operand too many in the single-file form, but an
// unknown option in the batch form. The -q after -- is a file name that must not exist, so it
// fails with 1 and not with 2.
const OptionCase kOptionCases[] = {
    {"bundled", {{"-hV"}, 0, "usage: zelvo-resize"}, {{"-qrp50", "-oOUT", "SRC"}, 0, nullptr}},
    {"value attached or after =",
     {{"SRC", "DST", "50%"}, 0, nullptr},
     {{"--percent=50", "-oOUT", "-j4", "SRC"}, 0, nullptr}},
    {"abbreviated",
     {{"--forc", "SRC", "DST", "50"}, 0, nullptr},
     {{"--perc", "50", "--output=OUT", "--over", "--qu", "SRC"}, 0, nullptr}},
    {"abbreviated help and version",
     {{"--he"}, 0, "usage: zelvo-resize"},
     {{"-p50", "-oOUT", "--vers", "SRC"}, 0, "zelvo-resize "}},
    {"options after the operands",
     {{"SRC", "DST", "50", "--force"}, 0, nullptr},
     {{"SRC", "-p", "50", "-o", "OUT"}, 0, nullptr}},
    {"-- ends the options",
     {{"--", "-q", "DST", "50"}, 1, "zelvo-resize: -q: cannot open the file for reading"},
     {{"-p50", "-oOUT", "--", "-q"}, 1, "zelvo-resize: -q: cannot open the file for reading"}},
    {"unknown short option",
     {{"-x", "SRC", "DST", "50"}, 2, "zelvo-resize: unknown option -x\n"},
     {{"-p50", "-oOUT", "-qx", "SRC"}, 2, "zelvo-resize: unknown option -x\n"}},
    {"unknown long option",
     {{"SRC", "--bogus", "DST", "50"}, 2, "zelvo-resize: unknown option --bogus\n"},
     {{"-p50", "-oOUT", "--bogus=1", "SRC"}, 2, "zelvo-resize: unknown option --bogus\n"}},
    {"ambiguous abbreviation",
     {{"SRC", "DST", "50", "--o"}, 2, "ambiguous option --o (--output-dir, --overwrite)"},
     {{"-p50", "-oOUT", "--o", "SRC"}, 2, "ambiguous option --o (--output-dir, --overwrite)"}},
    {"missing value",
     {{"SRC", "DST", "50", "-p"}, 2, "zelvo-resize: -p needs a value\n"},
     {{"-oOUT", "SRC", "--perc"}, 2, "zelvo-resize: --perc needs a value\n"}},
    {"a value where none is taken",
     {{"--force=yes", "SRC", "DST", "50"}, 2, "zelvo-resize: --force takes no value\n"},
     {{"-p50", "-oOUT", "--qui=1", "SRC"}, 2, "zelvo-resize: --quiet takes no value\n"}},
    {"negative percent",
     {{"SRC", "DST", "-50"}, 2, "zelvo-resize: PERCENT must be 0 or more\n"},
     {{"-p", "-50", "-oOUT", "SRC"}, 2, "zelvo-resize: PERCENT must be 0 or more\n"}},
    {"negative percent with a sign",
     {{"SRC", "DST", "-1%"}, 2, "zelvo-resize: PERCENT must be 0 or more\n"},
     {{"--percent=-1%", "-oOUT", "SRC"}, 2, "zelvo-resize: PERCENT must be 0 or more\n"}},
    {"negative number as an option in the batch form",
     {{"SRC", "-5", "DST", "50"}, 2, "too many arguments"},
     {{"-p50", "-oOUT", "-5", "SRC"}, 2, "zelvo-resize: unknown option -5\n"}},
};

Arguments Expand(const Arguments &pattern, const std::string &source,
                 const std::string &destination, const std::string &out) {
  Arguments arguments;
  // Taken by copy, since the table's patterns are constant and are expanded in place here.
  for (std::string argument : pattern) {
    for (const auto &[token, name] :
         {std::pair<std::string, std::string>{"SRC", source}, {"DST", destination}, {"OUT", out}}) {
      // Each token is replaced once, at its first place: in -oOUT it is found at 2, which gives -o
      // followed by the folder's path. Later tokens are looked for in the text already replaced,
      // so the fixture's paths must not contain DST or OUT in capitals.
      const size_t at = argument.find(token);
      if (at != std::string::npos) {
        argument.replace(at, token.size(), name);
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

void Check(const Expect &expect, const TempFolder &folder, const fs::path &written) {
  const fs::path source = folder / "in" / "a.bmp";
  const ToolRun run = RunTool(
      Expand(expect.arguments, Arg(source), Arg(folder / "dst.bmp"), Arg(folder / "out")), folder);
  EXPECT_EQ(run.exitCode, expect.exitCode) << run.err;
  if (expect.says != nullptr) {
    // Both streams are searched together because help and version text and error lines share this
    // one field.
    EXPECT_NE((run.out + run.err).find(expect.says), std::string::npos) << run.out << run.err;
  }
  if (expect.exitCode == 2) {
    // The leading newline requires a message line before the hint, so the hint alone does not
    // pass.
    EXPECT_NE(run.err.find("\nTry 'zelvo-resize --help' for more information.\n"),
              std::string::npos)
        << run.err;
  }
  const bool wrote = expect.exitCode == 0 && expect.says == nullptr;
  // Checked both ways: a refused command line, or one that only prints, must not create the output
  // either.
  EXPECT_EQ(fs::exists(written), wrote);
  if (wrote) {
    EXPECT_EQ(ReadBytes(written), ReadBytes(folder / "expected.bmp"));
  }
  // The next case must start without an output. A leftover would make the batch form skip its
  // source, and would look like a written file to a case that expects none. Removing an absent
  // file is no error.
  fs::remove(written);
}

TEST(Options, BothFormsReadOneTableOfCases) {
  TempFolder folder;
  fs::create_directory(folder / "in");
  fs::create_directory(folder / "out");
  WriteBytes(folder / "in" / "a.bmp", EncodeBmp(PatternPixels(12, 9)));
  // Made once by the library from the same source, and shared by both forms in all the cases.
  ASSERT_EQ(Resize(folder / "in" / "a.bmp", folder / "expected.bmp", 50), ZELVO_STATUS_DONE);
  for (const OptionCase &c : kOptionCases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block ends this label before the batch run, so a failure there is not reported
      // under both forms.
      SCOPED_TRACE("single-file form");
      Check(c.single, folder, folder / "dst.bmp");
    }
    {
      SCOPED_TRACE("batch form");
      Check(c.batch, folder, folder / "out" / "a.bmp");
    }
  }
  // Check has removed each a.bmp, so a name still here is a file that some case left under another
  // name.
  EXPECT_EQ(NamesIn(folder / "out"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zelvo_test
