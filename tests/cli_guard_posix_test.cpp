// SPDX-License-Identifier: MIT
// The batch form (and the single-file form where it meets the same)
// against what another user or the caller's own shell can do to it:
// standard descriptors closed at the start, a source or a folder swapped
// for something else between a look and an open, trees deeper than the
// descriptor limit, the address space or PATH_MAX allow, and links planted
// on the way to the output folders.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_process_posix.h"
#include "cli_process_posix.h"
#include "cli_tree_support.h"

namespace zelvo_test {
namespace {

// Test users; none needs to exist in the password file.
constexpr uid_t kNeighbour = 8000;
constexpr uid_t kFolderOwner = 8100;

std::vector<char *> Argv(const std::vector<std::string> &command) {
  std::vector<char *> argv;
  for (const auto &part : command) {
    argv.push_back(const_cast<char *>(part.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// Runs the tool in a child that first calls prepare (closed descriptors,
// limits), with environment added to its own; standard error into
// errors unless prepare closes it. A failed prepare is exit 125.
ToolRun RunToolPrepared(const Arguments &arguments, const fs::path &errors,
                        const std::function<bool()> &prepare,
                        const std::vector<std::string> &environment = {}) {
  const std::vector<std::string> command = ToolCommandLine(arguments);
  const int code = InChild([&] {
    if (!StandardStreamsToNullAndFile(errors.c_str())) {
      return 125;
    }
    for (const std::string &variable : environment) {
      putenv(const_cast<char *>(variable.c_str()));
    }
    if (!prepare()) {
      return 125;
    }
    std::vector<char *> argv = Argv(command);
    execv(argv[0], argv.data());
    return 127;
  });
  return ToolRun{code, "", fs::exists(errors) ? Text(errors) : ""};
}

std::vector<uint8_t> Half(const TempFolder &folder, const fs::path &source) {
  return LibraryOutput(folder, source, 50);
}

// Standard error closed at the start: a descriptor the library opens for a
// new file, or for the old one it replaces, would take number 2 and
// receive the failure lines of the other workers. Every output holds the
// image and nothing else, new or replacing an old file.
TEST(BatchUnderAttack, ClosedStandardDescriptorsNeverReceiveLines) {
  TempFolder folder;
  fs::create_directories(folder / "in");
  Arguments sources;
  std::vector<fs::path> good;
  for (int i = 0; i < 200; ++i) {
    const fs::path source =
        folder / "in" /
        (std::string(180, static_cast<char>('a' + i % 26)) + std::to_string(i) + ".bmp");
    if (i % 10 == 0) {
      WriteSource(source);
      good.push_back(source);
    } else {
      WriteBytes(source, {'x'});
    }
    sources.push_back(Arg(source));
  }
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "--overwrite" : "new outputs");
    fs::create_directories(folder / "out");
    Arguments arguments = {"-p", "50", "-o", Arg(folder / "out"), "-j", "8"};
    if (overwrite) {
      arguments.push_back("--overwrite");
      for (const fs::path &source : good) {
        WriteBytes(folder / "out" / source.filename(), {'o', 'l', 'd'});
      }
    }
    arguments.insert(arguments.end(), sources.begin(), sources.end());
    const ToolRun run = RunToolPrepared(arguments, folder / "errors.txt", [] {
      return close(0) == 0 && close(1) == 0 && close(2) == 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(FilesUnder(folder / "out").size(), good.size());
    for (const fs::path &source : good) {
      EXPECT_EQ(ReadBytes(folder / "out" / source.filename()), Half(folder, source)) << source;
    }
    fs::remove_all(folder / "out");
  }
}

#if defined(ZELVO_FILE_FAULTS_LIBRARY)

// Runs the tool with the fault library swapping name and other around one
// open of name (before or after it).
ToolRun RunWithSwap(const Arguments &arguments, const TempFolder &folder, const std::string &name,
                    const fs::path &other, const char *when) {
  return RunToolPrepared(
      arguments, folder / "errors.txt", [] { return true; },
      {"LD_PRELOAD=" ZELVO_FILE_FAULTS_LIBRARY, "ZELVO_FAULT_SWAP=" + name + ":" + other.string(),
       std::string("ZELVO_FAULT_SWAP_WHEN=") + when});
}

// Another user who may rename in the source's folder trades the file for
// a FIFO: before the tool's open the source fails alone and nothing waits
// on the FIFO; after it, the library reads the file the tool opened.
TEST(BatchUnderAttack, ASourceSwappedForAFifoEndsAloneOrIsReadAsOpened) {
  TempFolder folder;
  fs::create_directories(folder / "in");
  fs::create_directories(folder / "out");
  const fs::path source = folder / "in" / "a.bmp";
  const fs::path other = folder / "in" / "b.bmp";
  WriteSource(source);
  WriteSource(other);
  const auto expected = Half(folder, source);
  for (const char *when : {"before", "after"}) {
    SCOPED_TRACE(when);
    const fs::path fifo = folder / "in" / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const ToolRun run = RunWithSwap(
        {"-q", "-p", "50", "-o", Arg(folder / "out"), "-j", "2", Arg(source), Arg(other)}, folder,
        "a.bmp", fifo, when);
    const bool before = std::string(when) == "before";
    EXPECT_EQ(run.exitCode, before ? 1 : 0) << run.err;
    EXPECT_EQ(run.err, before ? "zelvo-resize: " + Arg(source) +
                                    ": not a regular file\nzelvo-resize: 1 done, 0 skipped, "
                                    "1 failed\n"
                              : "");
    EXPECT_EQ(ReadBytes(folder / "out" / "b.bmp"), Half(folder, other));
    if (before) {
      EXPECT_EQ(FilesUnder(folder / "out"), std::vector<std::string>{"b.bmp"});
    } else {
      EXPECT_EQ(ReadBytes(folder / "out" / "a.bmp"), expected);
    }
    // Back as they were.
    fs::remove(fs::is_fifo(source) ? source : fifo);
    if (!fs::exists(source)) {
      fs::rename(fifo, source);
    }
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");
  }
}

// The single-file form: a source traded for another file around the tool's
// open of it is resized, or refused and explained, as the one the tool
// opened; the reason never comes from a second open by name.
TEST(BatchUnderAttack, ASingleSourceRefusedIsExplainedFromTheFileTheLibraryRead) {
  TempFolder folder;
  fs::create_directories(folder / "in");
  const fs::path source = folder / "in" / "a.bmp";
  const fs::path other = folder / "in" / "b.bmp";
  std::vector<uint8_t> alpha = EncodeBmp(PatternPixels(8, 6));
  PutU16(alpha, 28, 32);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.resize(80, 0);
  const std::string hint =
      " (ImageMagick 7: magick FILE -type truecolor -alpha off NEW.bmp; ImageMagick 6: convert "
      "FILE -type truecolor -alpha off NEW.bmp)\n";
  const std::string says32 = ": 32 bits per pixel; only 24-bit BMP files are resized" + hint;
  const std::string saysPng = ": a PNG image, not a BMP file" + hint;
  for (const char *when : {"before", "after"}) {
    SCOPED_TRACE(when);
    WriteBytes(source, alpha);
    WriteBytes(other, png);
    const ToolRun run =
        RunWithSwap({Arg(source), Arg(folder / "out.bmp"), "50"}, folder, "a.bmp", other, when);
    EXPECT_EQ(run.exitCode, 1);
    // Before the open the tool opened the PNG, after it the 32-bit file.
    EXPECT_EQ(run.err,
              "zelvo-resize: " + Arg(source) + (std::string(when) == "before" ? saysPng : says32));
    EXPECT_EQ(ReadBytes(source), png);
    EXPECT_FALSE(fs::exists(folder / "out.bmp"));
  }
}

// A folder of the tree traded for a link to a folder the caller alone may
// read, after the walk read its parent and before it entered it: one
// failure line, and nothing read through the link.
TEST(BatchUnderAttack, AFolderSwappedForALinkDuringTheWalkIsOneFailure) {
  TempFolder folder;
  const fs::path photos = folder / "photos";
  WriteSource(photos / "a.bmp");
  WriteSource(photos / "sub" / "b.bmp");
  WriteSource(folder / "secret" / "b.bmp");
  fs::create_directory_symlink(folder / "secret", folder / "swap");
  fs::create_directory(folder / "out");
  const ToolRun run = RunWithSwap({"-r", "-p", "50", "-o", Arg(folder / "out"), Arg(photos)},
                                  folder, "sub", folder / "swap", "before");
  EXPECT_TRUE(fs::is_symlink(photos / "sub"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "zelvo-resize: " + Arg(photos / "sub") +
                         ": not a folder\nzelvo-resize: 1 done, 0 skipped, 1 failed\n");
  EXPECT_EQ(FilesUnder(folder / "out"), std::vector<std::string>{"photos/a.bmp"});
}

#endif

// A chain of folders too deep for a path, made and read through
// descriptors: depth folders of name length under top.
class DeepChain {
 public:
  DeepChain(const fs::path &top, size_t depth, size_t length) : top_(top), depth_(depth) {
    for (size_t level = 0; level < depth; ++level) {
      names_.push_back(std::string(length - 6, 'd') + std::to_string(100000 + level));
    }
  }
  ~DeepChain() { Remove(); }

  // Descriptor of the folder at level (0: top itself), made on the way
  // when make is set.
  int Open(size_t level, bool make) const {
    int fd = open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; i < level && fd >= 0; ++i) {
      if (make) {
        mkdirat(fd, names_[i].c_str(), 0755);
      }
      const int next = openat(fd, names_[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
    }
    return fd;
  }

  void Write(size_t level, const std::string &name, const std::vector<uint8_t> &bytes) const {
    const int folder = Open(level, true);
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    close(folder);
  }

  std::vector<uint8_t> Read(size_t level, const std::string &name) const {
    const int folder = Open(level, false);
    const int fd = folder >= 0 ? openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (fd >= 0) {
      close(fd);
    }
    if (folder >= 0) {
      close(folder);
    }
    return bytes;
  }

  // From the deepest level there is up, each level's files and then the
  // level itself through its parent, reached by "..".
  void Remove() const {
    int fd = open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t level = 0;
    for (int next;
         fd >= 0 && level < depth_ &&
         (next = openat(fd, names_[level].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0;
         ++level) {
      close(fd);
      fd = next;
    }
    for (; level > 0 && fd >= 0; --level) {
      DIR *stream = fdopendir(dup(fd));
      for (dirent *entry; stream != nullptr && (entry = readdir(stream)) != nullptr;) {
        if (entry->d_type != DT_DIR) {
          unlinkat(fd, entry->d_name, 0);
        }
      }
      if (stream != nullptr) {
        closedir(stream);
      }
      const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = parent;
      unlinkat(fd, names_[level - 1].c_str(), AT_REMOVEDIR);
    }
    if (fd >= 0) {
      close(fd);
    }
  }

 private:
  fs::path top_;
  size_t depth_;
  std::vector<std::string> names_;
};

// 1000 levels of 250-character names (a path of 250 KB), under a limit of
// 64 descriptors and of 1 GiB of address space: the walk holds a few
// descriptors and a name a level, and the files past PATH_MAX are opened
// through their folders' descriptors, so every file is resized.
TEST(BatchUnderAttack, ADeepTreeIsWalkedUnderLimitsAndPastPathMax) {
  // An emulator holds descriptors and address space of its own, and a
  // sanitizer's shadow memory takes the address space: no limit there.
  const bool emulated = ToolUnderEmulator();
  const bool sanitized = BuiltWithAddressSanitizer();
  TempFolder folder;
  fs::create_directories(folder / "tree");
  fs::create_directories(folder / "out");
  const size_t kDepth = 1000;
  const std::vector<size_t> levels = {0, 3, 500, 999, kDepth};
  const DeepChain source(folder / "tree", kDepth, 250);
  const DeepChain output(folder / "out" / "tree", kDepth, 250);
  const fs::path plain = folder / "plain.bmp";
  WriteSource(plain);
  const auto image = ReadBytes(plain);
  for (const size_t level : levels) {
    source.Write(level, "f" + std::to_string(level) + ".bmp", image);
  }
  const ToolRun run =
      RunToolPrepared({"-r", "-p", "50", "-o", Arg(folder / "out"), Arg(folder / "tree")},
                      folder / "errors.txt", [emulated, sanitized] {
                        const rlimit descriptors{64, 64};
                        const rlimit space{1u << 30, 1u << 30};
                        return emulated || (setrlimit(RLIMIT_NOFILE, &descriptors) == 0 &&
                                            (sanitized || setrlimit(RLIMIT_AS, &space) == 0));
                      });
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto expected = Half(folder, plain);
  for (const size_t level : levels) {
    EXPECT_EQ(output.Read(level, "f" + std::to_string(level) + ".bmp"), expected) << level;
  }
}

// The two layouts in which another user's link in a sticky world-writable
// folder leads to a folder of the caller's: FOLDER itself through it, and
// the tree's folder through a chain (the caller's own link to the planted
// one). Nothing is made through the link, and each file fails alone with
// the reason.
TEST(BatchUnderAttack, NoOutputFolderIsMadeThroughAPlantedLink) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant links as other users";
  }
  TempFolder folder;
  chmod(folder.path().c_str(), 0755);
  const fs::path sticky = folder / "sticky";
  const fs::path victim = folder / "victim";
  const fs::path photos = folder / "tree";
  WriteSource(photos / "a.bmp");
  WriteSource(photos / "sub" / "b.bmp");
  const struct {
    const char *what;
    const char *planted;  // the neighbour's link in sticky, to victim
    const char *chain;    // the caller's link in sticky to it, or ""
    const char *output;   // FOLDER, below sticky
    std::string why;
  } cases[] = {
      {"FOLDER is the planted link", "thumbs", "", "thumbs",
       " is reached through a link another user made in a shared sticky folder; not followed"},
      {"the tree's folder is a chain to it", "evil", "tree", "",
       " leads through a link another user made in a shared sticky folder; not followed"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directory(sticky);
    fs::create_directory(victim);
    ASSERT_EQ(chown(sticky.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0700), 0);
    fs::create_directory_symlink(victim, sticky / c.planted);
    ASSERT_EQ(lchown((sticky / c.planted).c_str(), kNeighbour, kNeighbour), 0);
    if (c.chain[0] != '\0') {
      fs::create_directory_symlink(c.planted, sticky / c.chain);
    }
    const fs::path out = sticky / c.output;
    const ToolRun run = RunTool({"-r", "-p", "50", "-o", Arg(out), Arg(photos)}, folder);
    EXPECT_EQ(run.exitCode, 1);
    const std::string refused = c.chain[0] != '\0' ? Arg(sticky / c.chain) : Arg(out);
    EXPECT_EQ(run.err, "zelvo-resize: " + Arg(out / "tree" / "a.bmp") +
                           ": cannot write the resized image: " + refused + c.why +
                           "\nzelvo-resize: " + Arg(out / "tree" / "sub" / "b.bmp") +
                           ": cannot write the resized image: " + refused + c.why +
                           "\nzelvo-resize: 0 done, 0 skipped, 2 failed\n");
    EXPECT_EQ(NamesIn(victim), std::vector<std::string>{});
    fs::remove_all(sticky);
    fs::remove_all(victim);
  }
}

// A pseudo-terminal for the tool's standard error.
struct Terminal {
  Descriptor master;
  Descriptor slave;
  bool Open() { return OpenPseudoTerminal(&master, &slave); }
  // What the terminal shows until text is among it or the tool is gone.
  std::string ReadUntil(const std::string &text) {
    std::string shown;
    char buffer[4096];
    while (shown.find(text) == std::string::npos) {
      const ssize_t count = read(master.fd, buffer, sizeof buffer);
      if (count > 0) {
        shown.append(buffer, static_cast<size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        break;
      }
    }
    return shown;
  }
};

// The total of a -r run and of a run from a list file shows while the
// first file is still at work: here one held by a lease of the test's,
// which the library's open waits on until the test gives it up.
TEST(BatchUnderAttack, TheTotalShowsLongBeforeTheRunEnds) {
  if (ToolUnderEmulator()) {
    GTEST_SKIP() << "the emulator's opens are not the tool's";
  }
  TempFolder folder;
  const fs::path photos = folder / "photos";
  WriteSource(photos / "held.bmp");
  for (const char *name : {"a.bmp", "sub/b.bmp", "sub/deeper/c.bmp"}) {
    WriteSource(photos / name);
  }
  {
    std::ofstream list(folder / "list.txt");
    for (const char *name : {"held.bmp", "a.bmp", "sub/b.bmp"}) {
      list << Arg(photos / name) << "\n";
    }
  }
  const struct {
    const char *what;
    Arguments arguments;
    const char *total;
  } cases[] = {
      {"-r", {"-r", Arg(photos)}, " of 4 files"},
      {"-f", {"-f", Arg(folder / "list.txt")}, " of 3 files"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder / "out");
    fs::create_directory(folder / "out");
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGIO, &ignore, &previous);
    Descriptor lease;
    lease.fd = open((photos / "held.bmp").c_str(), O_RDONLY | O_CLOEXEC);
    if (fcntl(lease.fd, F_SETLEASE, F_WRLCK) != 0) {
      sigaction(SIGIO, &previous, nullptr);
      GTEST_SKIP() << "no leases here: " << std::strerror(errno);
    }
    Terminal terminal;
    ASSERT_TRUE(terminal.Open());
    Descriptor nothing;
    nothing.fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    Arguments arguments = {"-p", "50", "-o", Arg(folder / "out"), "-j", "1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const pid_t pid = Spawn(arguments, nothing.fd, nothing.fd, terminal.slave.fd);
    terminal.slave.Close();
    std::string shown = terminal.ReadUntil(c.total);
    // Shown while the lease still holds the first file (being broken: the
    // library's open waits on it).
    EXPECT_NE(fcntl(lease.fd, F_GETLEASE), F_UNLCK) << shown;
    lease.Close();
    sigaction(SIGIO, &previous, nullptr);
    shown += ReadAll(terminal.master.fd);
    EXPECT_EQ(ExitCode(pid), 0) << shown;
    EXPECT_NE(shown.find(c.total), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace zelvo_test
