// SPDX-License-Identifier: MIT
// The tool's -r where POSIX facilities are needed: links in the source
// tree and in FOLDER's, folder modes, a folder the caller may not read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "child_process_posix.h"
#include "cli_tree_support.h"

namespace zelvo_test {
namespace {

// Runs the tool on small trees where links, folder modes and ownership decide the outcome, then
// checks exit code, standard error and the files that were made. Each test lays out its sources
// and output folder first and starts the tool through RunTool, or through RunToolAs when it has to
// run under another uid. Identity changes stay inside InChild, so the test process keeps its own
// rights for restoring modes and clearing folders between cases. kFolderOwner owns the shared
// output folder in the last test.
constexpr uid_t kFolderOwner = 8100;

// Runs the tool as uid (from root; as itself otherwise) with standard
// error in a file. Exit code 125: the identity could not be taken, 126:
// that user may not run the tool where it was built.
ToolRun RunToolAs(uid_t uid, const Arguments &arguments, const fs::path &errors) {
  const int code = InChild([&] {
    // Opened before the identity changes, because uid may have no right to create files in that
    // folder; the descriptor stays writable afterwards.
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int nothing = open("/dev/null", O_RDWR);
    if (err < 0 || nothing < 0 || (geteuid() == 0 && !BecomeUser(uid, uid))) {
      return 125;
    }
    // Copies made by dup2 stay open across execvp. Standard output goes to /dev/null, hence the
    // empty string in the returned ToolRun.
    dup2(nothing, 0);
    dup2(nothing, 1);
    dup2(err, 2);
    const std::vector<std::string> command = ToolCommandLine(arguments);
    // These pointers refer to the strings in command, which must therefore stay alive and
    // unchanged until execvp; the closing null ends the list.
    std::vector<char *> argv;
    for (const auto &part : command) {
      argv.push_back(const_cast<char *>(part.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails, since on success the tool replaces the child.
    return errno == EACCES ? 126 : 127;
  });
  return ToolRun{code, "", Text(errors)};
}

TEST(TreeOnPosix, LinksToFilesAreTakenLinksToFoldersAreNot) {
  TempFolder folder;
  const fs::path photos = folder / "photos";
  WriteSource(photos / "a.bmp");
  WriteSource(photos / "real" / "inner.bmp");
  WriteSource(folder / "elsewhere" / "e.bmp");
  // Relative targets resolve from the folder holding the link, so this one needs one ".." and
  // alias.bmp, a level deeper, needs two. Following this link would add photos/linked/e.bmp to the
  // outputs.
  fs::create_directory_symlink("../elsewhere", photos / "linked");
  fs::create_symlink("../../elsewhere/e.bmp", photos / "real" / "alias.bmp");
  fs::create_directory(folder / "out");
  // The tool inherits this mask; it is put back right after the run so that files made later are
  // unaffected.
  const mode_t before = umask(027);
  const ToolRun run = RunTool({"-r", "-p", "50", "-o", Arg(folder / "out"), Arg(photos)}, folder);
  umask(before);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const fs::path out = folder / "out" / "photos";
  EXPECT_EQ(
      FilesUnder(folder / "out"),
      (std::vector<std::string>{"photos/a.bmp", "photos/real/alias.bmp", "photos/real/inner.bmp"}));
  // The output is a regular file with the resized target's bytes, not a copy of the link.
  EXPECT_FALSE(fs::is_symlink(out / "real" / "alias.bmp"));
  EXPECT_EQ(ReadBytes(out / "real" / "alias.bmp"),
            LibraryOutput(folder, folder / "elsewhere" / "e.bmp", 50));
  for (const fs::path &made : {out, out / "real"}) {
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u) << made;  // 0777 less the umask
  }
}

TEST(TreeOnPosix, AnUnreadableFolderIsOneFailureAndTheWalkGoesOn) {
  TempFolder folder;
  const fs::path photos = folder / "photos";
  WriteSource(photos / "a.bmp");
  WriteSource(photos / "locked" / "hidden.bmp");
  WriteSource(photos / "open" / "b.bmp");
  fs::create_directory(folder / "out");
  // The other user must be able to pass through the temporary folder and create photos in out. The
  // locked folder loses its mode bits last, once hidden.bmp is in it.
  chmod(folder.path().c_str(), 0755);
  chmod((folder / "out").c_str(), 0777);
  chmod((photos / "locked").c_str(), 0);
  // Root can list a folder of mode 0, so the failure only shows under an ordinary uid.
  const uid_t other = geteuid() == 0 ? IdleUser() : geteuid();
  if (other == 0) {
    GTEST_SKIP() << "no uid here is free of processes and of accounts";
  }
  const ToolRun run = RunToolAs(other, {"-r", "-p", "50", "-o", Arg(folder / "out"), Arg(photos)},
                                folder / "errors.txt");
  // Restored before the skip below can return, so a caller other than root can list and empty the
  // folder again.
  chmod((photos / "locked").c_str(), 0755);
  if (run.exitCode == 126) {
    GTEST_SKIP() << "uid " << other << " may not run the tool from its build folder";
  }
  EXPECT_EQ(run.exitCode, 1);
  // The folder counts as the single failure; hidden.bmp is never seen and appears in no count. The
  // 2 done are a.bmp and open/b.bmp.
  EXPECT_EQ(run.err, "zelvo-resize: " + Arg(photos / "locked") +
                         ": cannot read the folder: Permission denied\n"
                         "zelvo-resize: 2 done, 0 skipped, 1 failed\n");
  EXPECT_EQ(FilesUnder(folder / "out"),
            (std::vector<std::string>{"photos/a.bmp", "photos/open/b.bmp"}));
}

// FOLDER/photos is a sticky world-writable folder of another user's, and
// photos/sub in it a link to a folder elsewhere: followed only when it is
// the caller's or the folder owner's, as the kernel's protected-links rule
// has it; otherwise the file that would go through it fails alone.
TEST(TreeOnPosix, ALinkPlantedInASharedFolderOfTheOutputsIsNotFollowed) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant links as other users";
  }
  const uid_t other = IdleUser();
  if (other == 0) {
    GTEST_SKIP() << "no uid here is free of processes and of accounts";
  }
  const struct {
    const char *what;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"planted by another user", other, false},
      {"the folder owner's", kFolderOwner, true},
      {"the caller's own", 0, true},
  };
  TempFolder folder;
  chmod(folder.path().c_str(), 0755);
  const fs::path photos = folder / "photos";
  WriteSource(photos / "a.bmp");
  WriteSource(photos / "sub" / "b.bmp");
  const fs::path out = folder / "out";
  const fs::path shared = out / "photos";
  const fs::path targets = folder / "targets";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(shared);
    fs::create_directory(targets);
    ASSERT_EQ(chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    // A separate chmod is needed because the umask would trim a mode given at creation.
    // World-writable lets the other user place a link here.
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(chmod(targets.c_str(), 0777), 0);
    // A link belongs to the user who creates it, so a child takes that identity first. Exit code 2
    // means the identity could not be taken, 3 that the link could not be made; for owner 0 the
    // child stays root.
    ASSERT_EQ(InChild([&] {
                if (c.linkOwner != 0 && !BecomeUser(c.linkOwner, c.linkOwner)) {
                  return 2;
                }
                return symlink(targets.c_str(), (shared / "sub").c_str()) == 0 ? 0 : 3;
              }),
              0);
    const ToolRun run = RunTool({"-r", "-p", "50", "-o", Arg(out), Arg(photos)}, folder);
    const auto expected = LibraryOutput(folder, photos / "sub" / "b.bmp", 50);
    // This output does not pass through the link, so it must be written in all three cases.
    EXPECT_EQ(ReadBytes(shared / "a.bmp"), LibraryOutput(folder, photos / "a.bmp", 50));
    EXPECT_TRUE(fs::is_symlink(shared / "sub"));
    if (c.followed) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(FilesUnder(targets), std::vector<std::string>{"b.bmp"});
      EXPECT_EQ(ReadBytes(targets / "b.bmp"), expected);
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "zelvo-resize: " + Arg(shared / "sub" / "b.bmp") +
                             ": cannot write the resized image: " + Arg(shared / "sub") +
                             " is a link another user made in a shared sticky folder; not "
                             "followed\nzelvo-resize: 1 done, 0 skipped, 1 failed\n");
      EXPECT_EQ(FilesUnder(targets), std::vector<std::string>{});
    }
    // Removing out deletes the link but not the folder it points to, so targets goes separately. A
    // link left behind would make the next symlink call fail.
    fs::remove_all(out);
    fs::remove_all(targets);
  }
}

}  // namespace
}  // namespace zelvo_test
