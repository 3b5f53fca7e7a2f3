// SPDX-License-Identifier: MIT
// The tool's -r: zelvo-resize -r -p PERCENT -o FOLDER SOURCE-FOLDER...
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_tree_support.h"

namespace zelvo_test {
namespace {

// folder/photos with nested folders, an upper-case extension, a name with
// a space, a file that is no BMP and a folder holding none; folder/out
// empty. The BMP files' paths below folder/photos, sorted.
std::vector<std::string> MakePhotos(const TempFolder &folder) {
  // Kept in byte order, digits before letters and "U" before "w", because callers compare this
  // list directly with the sorted result of FilesUnder. A new name must be inserted in its sorted
  // place.
  const std::vector<std::string> bmps = {"2019/jan/UPPER.BMP", "2019/jan/with space.bmp",
                                         "2020/b.bmp", "a.bmp"};
  for (const std::string &name : bmps) {
    WriteSource(folder / "photos" / fs::u8path(name));
  }
  WriteBytes(folder / "photos" / "notes.txt", {'n', 'o'});
  fs::create_directories(folder / "photos" / "2020" / "texts");
  WriteBytes(folder / "photos" / "2020" / "texts" / "readme.txt", {'r'});
  fs::create_directory(folder / "out");
  return bmps;
}

// Putting the same prefix before each name leaves their order unchanged, so a sorted list stays
// comparable with FilesUnder.
std::vector<std::string> Prefixed(const std::string &prefix,
                                  const std::vector<std::string> &names) {
  std::vector<std::string> prefixed;
  for (const std::string &name : names) {
    prefixed.push_back(prefix + name);
  }
  return prefixed;
}

TEST(TreeForm, MirrorsTheTreeThenSkipsWhatExistsUnlessOverwrite) {
  TempFolder folder;
  const std::vector<std::string> bmps = MakePhotos(folder);
  const fs::path out = folder / "out";
  // "-r" must stay first: the overwrite run below drops the first element and reuses the rest.
  const Arguments tree = {"-r", "-p", "50", "-o", Arg(out), Arg(folder / "photos")};

  const ToolRun first = RunTool(tree, folder);
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(FilesUnder(out), Prefixed("photos/", bmps));  // no folder made for texts/
  for (const std::string &name : bmps) {
    EXPECT_EQ(ReadBytes(out / "photos" / fs::u8path(name)),
              LibraryOutput(folder, folder / "photos" / fs::u8path(name), 50))
        << name;
  }

  // Three bytes that no resize would produce mark this output, so a rewrite in the second run
  // would show.
  const fs::path kept = out / "photos" / "2020" / "b.bmp";
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteBytes(kept, old);
  const ToolRun again = RunTool(tree, folder);
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // Existing outputs are no failure, so the exit code stays 0, yet the summary is printed; the
  // first run, with nothing skipped, printed nothing.
  EXPECT_EQ(again.err, "zelvo-resize: 0 done, 4 skipped, 0 failed\n");
  EXPECT_EQ(ReadBytes(kept), old);

  // The long option replaces the "-r" left out by begin() + 1; percentage, output folder and
  // source are the same as before.
  Arguments overwrite = {"--recursive", "--overwrite"};
  overwrite.insert(overwrite.end(), tree.begin() + 1, tree.end());
  const ToolRun replace = RunTool(overwrite, folder);
  EXPECT_EQ(replace.exitCode, 0) << replace.err;
  EXPECT_EQ(replace.err, "");
  EXPECT_EQ(ReadBytes(kept), LibraryOutput(folder, folder / "photos" / "2020" / "b.bmp", 50));
  EXPECT_EQ(FilesUnder(out), Prefixed("photos/", bmps));
}

TEST(TreeForm, ALaterSourceForTheSameOutputFails) {
  TempFolder folder;
  const std::vector<std::string> bmps = MakePhotos(folder);
  const fs::path out = folder / "out";
  const fs::path named = folder / "other" / "a.bmp";
  // WriteSource makes a different image at each call, so the bytes of a contested output tell
  // which source wrote it.
  WriteSource(named);
  WriteSource(folder / "more" / "photos" / "2020" / "b.bmp");
  WriteSource(folder / "more" / "photos" / "c.bmp");
  const struct {
    const char *what;
    Arguments sources;
    // The losing source, spelled as the tool reports it. In the first case that includes the "."
    // component, which joining paths does not remove.
    fs::path later;
    fs::path clash;  // below out
    fs::path kept;   // the source whose output is there
    std::vector<std::string> outputs;
  } cases[] = {
      // "photos/." puts the tree's contents into FOLDER itself, as cp -r does.
      {"a named file, then a walked one",
       {Arg(named), Arg(folder / "photos" / ".")},
       folder / "photos" / "." / "a.bmp",
       "a.bmp",
       named,
       bmps},
      {"two trees of the same name",
       {Arg(folder / "photos"), Arg(folder / "more" / "photos")},
       folder / "more" / "photos" / "2020" / "b.bmp",
       fs::path("photos") / "2020" / "b.bmp",
       folder / "photos" / "2020" / "b.bmp",
       Prefixed("photos/",
                {"2019/jan/UPPER.BMP", "2019/jan/with space.bmp", "2020/b.bmp", "a.bmp", "c.bmp"})},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Outputs left from the previous case would be skipped instead of written and would change the
    // counts.
    fs::remove_all(out);
    fs::create_directory(out);
    Arguments arguments = {"-r", "-p", "50", "-o", Arg(out)};
    arguments.insert(arguments.end(), c.sources.begin(), c.sources.end());
    const ToolRun run = RunTool(arguments, folder);
    EXPECT_EQ(run.exitCode, 1);
    // Each listed output is one done source. In the first case other/a.bmp and three walked files
    // give 4 done, and the walked a.bmp fails. In the second, four files of the first tree and
    // c.bmp give 5, and the later b.bmp fails.
    EXPECT_EQ(run.err, "zelvo-resize: " + Arg(c.later) + ": another source in this run writes " +
                           Arg(out / c.clash) + "\nzelvo-resize: " +
                           std::to_string(c.outputs.size()) + " done, 0 skipped, 1 failed\n");
    EXPECT_EQ(FilesUnder(out), c.outputs);
    // The first source to claim the output keeps it; the clash must not replace or damage what was
    // written.
    EXPECT_EQ(ReadBytes(out / c.clash), LibraryOutput(folder, c.kept, 50));
  }
}

TEST(TreeForm, AFolderIsWalkedWithRecursiveAndFailsAloneWithout) {
  TempFolder folder;
  const std::vector<std::string> bmps = MakePhotos(folder);
  const fs::path out = folder / "out";
  const fs::path named = folder / "other" / "n.bmp";
  WriteSource(named);
  // One path per line, the folder before the file, so n.bmp also shows that the run continues
  // after the folder has failed.
  const std::string list = Arg(folder / "photos") + "\n" + Arg(named) + "\n";
  WriteBytes(folder / "list.txt", std::vector<uint8_t>(list.begin(), list.end()));
  // The same two sources come from a list without -r, from a list with it, and straight from the
  // command line without it.
  const Arguments cases[] = {
      {"-f", Arg(folder / "list.txt")},
      {"-r", "-f", Arg(folder / "list.txt")},
      {Arg(folder / "photos"), Arg(named)},
  };
  for (const Arguments &sources : cases) {
    SCOPED_TRACE(testing::PrintToString(sources));
    fs::remove_all(out);
    fs::create_directory(out);
    // The first argument alone decides which result is expected, so a recursive case has to begin
    // with "-r".
    const bool recursive = sources[0] == "-r";
    Arguments arguments = {"-p", "50", "-o", Arg(out)};
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    const ToolRun run = RunTool(arguments, folder);
    // "n.bmp" sorts before "photos/", so appending the tree's names keeps the list in the order
    // FilesUnder returns.
    std::vector<std::string> outputs = {"n.bmp"};
    if (recursive) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.err, "");
      const auto tree = Prefixed("photos/", bmps);
      outputs.insert(outputs.end(), tree.begin(), tree.end());
    } else {
      EXPECT_EQ(run.exitCode, 1);
      // The folder is one failure as a whole; the four BMP files in it are neither tried nor
      // counted.
      EXPECT_EQ(run.err, "zelvo-resize: " + Arg(folder / "photos") +
                             ": is a folder; -r walks folders\n"
                             "zelvo-resize: 1 done, 0 skipped, 1 failed\n");
    }
    EXPECT_EQ(FilesUnder(out), outputs);
    // The named file lands directly in FOLDER with the same bytes in all three cases, whatever
    // becomes of the folder beside it.
    EXPECT_EQ(ReadBytes(out / "n.bmp"), LibraryOutput(folder, named, 50));
  }
}

}  // namespace
}  // namespace zelvo_test
