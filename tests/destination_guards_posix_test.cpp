// SPDX-License-Identifier: MIT
// The destination against what the system and other users can do to it:
// links planted in shared folders, /proc links to pipes and deleted files,
// a process killed mid-write, a reader that goes away, a file-size limit,
// paths near PATH_MAX, failures while resolving, and the attributes a
// replaced file keeps.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "child_process_posix.h"
#include "fault_child_posix.h"
#include "test_support.h"

namespace zelvo_test {
namespace {

constexpr int32_t kDone = ZELVO_STATUS_DONE;
constexpr int32_t kNotWritten = ZELVO_STATUS_DESTINATION_NOT_WRITTEN;

const std::vector<uint8_t> kOld = {'o', 'l', 'd', '\n'};

// Test users; none needs to exist in the password file.
constexpr uid_t kCaller = 7000;
constexpr uid_t kNeighbour = 8000;
constexpr uid_t kFolderOwner = 8100;

// A status as a child's exit code: 0 done, 4 not written, 1 anything else.
int ExitCodeOf(int32_t status) {
  return status == kDone ? 0 : status == kNotWritten ? 4 : 1;
}

class DestinationGuardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 200 x 100: 15054 bytes at 50%.
    WriteBytes(folder_ / "in.bmp", EncodeBmp(PatternPixels(200, 100)));
    chmod((folder_ / "in.bmp").c_str(), 0644);
    chmod(folder_.path().c_str(), 0755);
    ASSERT_EQ(Resize(folder_ / "in.bmp", reference_ / "half.bmp", 50), kDone);
    half_ = ReadBytes(reference_ / "half.bmp");
  }
  TempFolder folder_;
  TempFolder reference_;
  std::vector<uint8_t> half_;
};

TEST_F(DestinationGuardsTest, LinksInStickyFoldersAreFollowedOnlyAsTheKernelWould) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to plant links owned by other users";
  }
  struct Case {
    const char *what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    uid_t caller;
    bool dangling;
    bool followed;
  };
  const Case cases[] = {
      {"planted by a neighbour", 01777, 0, kNeighbour, 0, false, false},
      {"planted dangling by a neighbour", 01777, 0, kNeighbour, 0, true, false},
      {"the caller's own", 01777, 0, kCaller, kCaller, false, true},
      {"the caller's own, dangling", 01777, 0, kCaller, kCaller, true, true},
      {"the folder owner's", 01777, kFolderOwner, kFolderOwner, 0, false, true},
      {"a neighbour's in a folder that is not sticky", 0777, 0, kNeighbour, 0, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path shared = folder_ / "shared";
    const fs::path targets = folder_ / "targets";
    fs::create_directory(shared);
    fs::create_directory(targets);
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    ASSERT_EQ(chmod(targets.c_str(), 0777), 0);
    const fs::path target = targets / (c.dangling ? "absent.bmp" : "target.bmp");
    if (!c.dangling) {
      WriteBytes(target, kOld);
      ASSERT_EQ(chown(target.c_str(), c.caller, c.caller), 0);
    }
    const fs::path link = shared / "thumb.bmp";
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    const int code = InChild([&] {
      if (c.caller != 0 && !BecomeUser(c.caller, c.caller)) {
        return 2;
      }
      return ExitCodeOf(Resize(folder_ / "in.bmp", link, 50));
    });
    EXPECT_EQ(code, c.followed ? 0 : 4);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(NamesIn(shared), std::vector<std::string>{"thumb.bmp"});
    if (c.followed) {
      EXPECT_EQ(ReadBytes(target), half_);
    } else if (c.dangling) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    } else {
      EXPECT_EQ(ReadBytes(target), kOld);
    }
    EXPECT_EQ(NamesIn(targets).size(), c.followed || !c.dangling ? 1u : 0u);
    fs::remove_all(shared);
    fs::remove_all(targets);
  }
}

TEST_F(DestinationGuardsTest, ProcLinksToPipesAndDeletedFilesAreWrittenThrough) {
  // /dev/stdout of a process whose standard output is a pipe: the link
  // reads "pipe:[...]", which is no file name.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int code = InChild([&] {
    if (dup2(ends[1], STDOUT_FILENO) < 0) {
      return 2;
    }
    close(ends[0]);
    close(ends[1]);
    return ExitCodeOf(Resize(folder_ / "in.bmp", "/dev/stdout", 50));
  });
  close(ends[1]);
  // 15054 bytes fit in the pipe, so the child never waits for this read.
  std::vector<uint8_t> received;
  uint8_t chunk[4096];
  for (ssize_t got; (got = read(ends[0], chunk, sizeof chunk)) > 0;) {
    received.insert(received.end(), chunk, chunk + got);
  }
  close(ends[0]);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(received, half_);

  // /dev/fd/N of a file already deleted: the link reads "... (deleted)".
  const fs::path gone = folder_ / "gone.bmp";
  const int fd = open(gone.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, kOld.data(), kOld.size()), static_cast<ssize_t>(kOld.size()));
  ASSERT_EQ(unlink(gone.c_str()), 0);
  const std::string throughProc = "/dev/fd/" + std::to_string(fd);
  // A source that fails after the destination was resolved (a pipe that
  // ends halfway, so no length tells beforehand) leaves it as it was: it is
  // emptied only by the first write.
  auto cut = ReadBytes(folder_ / "in.bmp");
  cut.resize(cut.size() / 2);
  int half[2];
  ASSERT_EQ(pipe(half), 0);
  ASSERT_EQ(write(half[1], cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
  close(half[1]);
  EXPECT_EQ(Resize("/dev/fd/" + std::to_string(half[0]), throughProc, 50),
            ZELVO_STATUS_SOURCE_REFUSED);
  close(half[0]);
  std::vector<uint8_t> kept(kOld.size() + 1);
  EXPECT_EQ(pread(fd, kept.data(), kept.size(), 0), static_cast<ssize_t>(kOld.size()));
  kept.resize(kOld.size());
  EXPECT_EQ(kept, kOld);
  EXPECT_EQ(Resize(folder_ / "in.bmp", throughProc, 50), kDone);
  struct stat info {};
  ASSERT_EQ(fstat(fd, &info), 0);
  std::vector<uint8_t> written(static_cast<size_t>(info.st_size));
  EXPECT_EQ(pread(fd, written.data(), written.size(), 0), static_cast<ssize_t>(written.size()));
  close(fd);
  EXPECT_EQ(written, half_);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"in.bmp"});
}

TEST_F(DestinationGuardsTest, ProcLinkToADeletedFifoNobodyReadsIsFourNotAWait) {
  // /dev/fd/N of a FIFO whose name is gone: "... (deleted)", no path, and
  // no reader can ever come by a name.
  const fs::path fifo = folder_ / "gone";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = open(fifo.c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(unlink(fifo.c_str()), 0);
  const int code = InChild([&] {
    // A call that waits for a reader is ended here instead.
    alarm(20);
    return ExitCodeOf(Resize(folder_ / "in.bmp", "/dev/fd/" + std::to_string(fd), 50));
  });
  close(fd);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"in.bmp"});
}

// The size of the file the process has open for writing, seen through its
// /proc entries; -1 while there is none.
off_t WrittenFileSize(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  DIR *fds = opendir((proc + "/fd").c_str());
  if (fds == nullptr) {
    return -1;
  }
  off_t size = -1;
  while (const dirent *entry = readdir(fds)) {
    struct stat info {};
    if (entry->d_name[0] == '.' || stat((proc + "/fd/" + entry->d_name).c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    std::ifstream fdinfo(proc + "/fdinfo/" + entry->d_name);
    std::string field;
    unsigned long flags = 0;
    while (fdinfo >> field && field != "flags:") {
    }
    if (fdinfo >> std::oct >> flags && (flags & O_ACCMODE) == O_WRONLY) {
      size = info.st_size;
    }
  }
  closedir(fds);
  return size;
}

bool SupportsNamelessFiles(const fs::path &folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  close(fd);
  return true;
}

TEST_F(DestinationGuardsTest, KilledMidWriteLeavesTheOldFileOrTheWholeNewOne) {
  if (!SupportsNamelessFiles(folder_.path())) {
    GTEST_SKIP() << "no O_TMPFILE here; a killed write leaves its named temporary file";
  }
  // 1000 x 1000 at 200%: a 12000054-byte destination.
  const fs::path in = folder_ / "big.bmp";
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(in, EncodeBmp(PatternPixels(1000, 1000)));
  ASSERT_EQ(Resize(in, reference_ / "double.bmp", 200), kDone);
  const std::vector<uint8_t> complete = ReadBytes(reference_ / "double.bmp");
  const off_t size = static_cast<off_t>(complete.size());
  WriteBytes(out, kOld);

  // Killed as soon as the new file exists, at a quarter, a half and three
  // quarters of it, and not at all. (Not right at its end: between giving
  // the file its temporary name and renaming it, a kill would leave it.)
  const off_t moments[] = {0, size / 4, size / 2, size / 4 * 3, size + 1};
  for (const off_t moment : moments) {
    SCOPED_TRACE("killed at " + std::to_string(moment) + " bytes");
    const pid_t pid = fork();
    if (pid == 0) {
      _exit(ExitCodeOf(Resize(in, out, 200)));
    }
    int status = 0;
    // Bounded: the child may finish between two looks.
    for (int look = 0; look < 1000000 && waitpid(pid, &status, WNOHANG) == 0; ++look) {
      if (WrittenFileSize(pid) >= moment) {
        kill(pid, SIGKILL);
        break;
      }
    }
    waitpid(pid, &status, 0);
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"big.bmp", "in.bmp", "out.bmp"}));
    const std::vector<uint8_t> left = ReadBytes(out);
    EXPECT_TRUE(left == kOld || left == complete) << left.size() << " bytes left";
  }
  EXPECT_EQ(ReadBytes(out), complete);
}

bool SignalSettingsUntouched() {
  sigset_t mask;
  sigset_t pending;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  sigpending(&pending);
  for (const int signal : {SIGPIPE, SIGXFSZ}) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    if (sigismember(&mask, signal) || sigismember(&pending, signal) ||
        action.sa_handler != SIG_DFL) {
      return false;
    }
  }
  return true;
}

TEST_F(DestinationGuardsTest, BrokenPipeAndFileSizeLimitReturnFourAndTheProcessLives) {
  // 1000 x 1000 at 100%: 3000054 bytes, far more than a pipe holds.
  const fs::path big = folder_ / "big.bmp";
  WriteBytes(big, EncodeBmp(PatternPixels(1000, 1000)));
  const fs::path fifo = folder_ / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteBytes(folder_ / "old.bmp", kOld);

  struct Case {
    const char *what;
    std::function<int32_t()> write;
  };
  const Case cases[] = {
      {"a FIFO whose reader leaves after one byte",
       [&] {
         // The reader is there before the call, which does not wait for
         // one; a second writer keeps it from seeing the end before the
         // call has written.
         const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         const int keeper = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
         if (fd < 0 || keeper < 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
           return -1;
         }
         std::thread reader([fd] {
           uint8_t byte = 0;
           // What it got matters not: it leaves after one read either way.
           [[maybe_unused]] const ssize_t taken = read(fd, &byte, 1);
           close(fd);
         });
         const int32_t status = Resize(big, fifo, 100);
         close(keeper);
         reader.join();
         return status;
       }},
      {"a pipe whose reader leaves halfway through the streamed image",
       [&] {
         int ends[2];
         if (pipe(ends) != 0) {
           return -1;
         }
         std::thread reader([fd = ends[0]] {
           uint8_t chunk[65536];
           for (size_t got = 0; got < 1500000;) {
             const ssize_t count = read(fd, chunk, sizeof chunk);
             if (count <= 0) {
               break;
             }
             got += static_cast<size_t>(count);
           }
           close(fd);
         });
         const int32_t status = Resize(big, "/dev/fd/" + std::to_string(ends[1]), 100);
         close(ends[1]);
         reader.join();
         return status;
       }},
      {"a file-size limit inside the pixels",
       [&] {
         const rlimit limit{30000, 30000};
         setrlimit(RLIMIT_FSIZE, &limit);
         const int32_t replacing = Resize(folder_ / "in.bmp", folder_ / "old.bmp", 100);
         const int32_t creating = Resize(folder_ / "in.bmp", folder_ / "new.bmp", 100);
         return replacing == creating ? replacing : kDone;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int code = InChild([&] {
      // The defaults, under which either signal ends a process.
      signal(SIGPIPE, SIG_DFL);
      signal(SIGXFSZ, SIG_DFL);
      sigset_t both;
      sigemptyset(&both);
      sigaddset(&both, SIGPIPE);
      sigaddset(&both, SIGXFSZ);
      pthread_sigmask(SIG_UNBLOCK, &both, nullptr);
      const int32_t status = c.write();
      return status != kNotWritten ? 1 : SignalSettingsUntouched() ? 0 : 3;
    });
    EXPECT_EQ(code, 0) << "1: another status, 3: signal mask or pending signals changed";
  }
  EXPECT_EQ(ReadBytes(folder_ / "old.bmp"), kOld);
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"big.bmp", "in.bmp", "old.bmp", "pipe"}));
}

TEST_F(DestinationGuardsTest, DestinationPathNearPathMax) {
  // A few bytes short of PATH_MAX, which a plain open still accepts; no
  // full path of the temporary file would be.
  // The name is short, so the temporary file's name is longer than it.
  const size_t total = PATH_MAX - 5;
  const std::string name = "out.bmp";
  fs::path deep = folder_.path();
  size_t left = total - deep.native().size() - 1 - name.size();
  for (; left > 256; left -= 201) {
    deep /= std::string(200, 'd');
    ASSERT_TRUE(fs::create_directory(deep));
  }
  deep /= std::string(left - 1, 'e');
  ASSERT_TRUE(fs::create_directory(deep));
  const fs::path destination = deep / name;
  ASSERT_EQ(destination.native().size(), total);
  ASSERT_EQ(Resize(folder_ / "in.bmp", destination, 50), kDone);
  EXPECT_EQ(ReadBytes(destination), half_);
  WriteBytes(destination, kOld);
  ASSERT_EQ(Resize(folder_ / "in.bmp", destination, 50), kDone);
  EXPECT_EQ(ReadBytes(destination), half_);
  EXPECT_EQ(NamesIn(deep), std::vector<std::string>{name});
}

TEST_F(DestinationGuardsTest, FailuresWhileResolvingReturnFourAndChangeNothing) {
  const fs::path closed = folder_ / "closed";
  fs::create_directory(closed);
  WriteBytes(closed / "old.bmp", kOld);
  WriteBytes(folder_ / "file", kOld);
  fs::create_symlink("loop-b.bmp", folder_ / "loop-a.bmp");
  fs::create_symlink("loop-a.bmp", folder_ / "loop-b.bmp");
  fs::create_symlink("file/out.bmp", folder_ / "through-a-file.bmp");
  if (geteuid() == 0) {
    // Root searches any folder; the calls run as a user.
    for (const fs::path &path : {folder_.path(), closed, closed / "old.bmp"}) {
      ASSERT_EQ(chown(path.c_str(), kCaller, kCaller), 0);
    }
  }
  // The folder opens (that needs only its parent searched), but lstat of
  // anything in it fails with EACCES.
  ASSERT_EQ(chmod(closed.c_str(), 0600), 0);
  const std::vector<std::string> names = folder_.Names();

  const struct {
    const char *what;
    fs::path destination;
  } cases[] = {
      {"lstat refused in a folder without search permission", closed / "old.bmp"},
      {"a link loop", folder_ / "loop-a.bmp"},
      {"a link through a file", folder_ / "through-a-file.bmp"},
      {"a name longer than NAME_MAX", folder_ / std::string(300, 'n')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const int code = InChild([&] {
      if (geteuid() == 0 && !BecomeUser(kCaller, kCaller)) {
        return 2;
      }
      return ExitCodeOf(Resize(folder_ / "in.bmp", c.destination, 50));
    });
    EXPECT_EQ(code, 4);
  }
  chmod(closed.c_str(), 0700);
  EXPECT_EQ(ReadBytes(closed / "old.bmp"), kOld);
  EXPECT_EQ(NamesIn(closed), std::vector<std::string>{"old.bmp"});
  EXPECT_EQ(folder_.Names(), names);
}

#if defined(ZELVO_FILE_FAULTS_LIBRARY)
TEST_F(DestinationGuardsTest, AFailedLstatOfALinkReturnsFour) {
  // Taken for "not a link", the failure would replace the link itself.
  WriteBytes(folder_ / "target.bmp", kOld);
  fs::create_symlink("target.bmp", folder_ / "out.bmp");
  const std::vector<std::string> names = folder_.Names();
  EXPECT_EQ(
      ResizeWithFaults(folder_ / "in.bmp", folder_ / "out.bmp", {"ZELVO_FAULT_LSTAT=out.bmp"}),
      ZELVO_STATUS_DESTINATION_NOT_WRITTEN);
  EXPECT_TRUE(fs::is_symlink(folder_ / "out.bmp"));
  EXPECT_EQ(ReadBytes(folder_ / "target.bmp"), kOld);
  EXPECT_EQ(folder_.Names(), names);
  // Without the fault the same call goes through the link.
  EXPECT_EQ(ResizeWithFaults(folder_ / "in.bmp", folder_ / "out.bmp", {}), kDone);
  EXPECT_TRUE(fs::is_symlink(folder_ / "out.bmp"));
  EXPECT_EQ(ReadBytes(folder_ / "target.bmp"), half_);
}

TEST_F(DestinationGuardsTest, ANameThatAppearsDuringTheCallIsReplacedOnlyAsOneThatWasThere) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "the planted file belongs to another user: needs root";
  }
  const uid_t other = IdleUser();
  if (other == 0) {
    GTEST_SKIP() << "no uid here is free of processes and of accounts";
  }
  // Not there when the call looked, there when it links its new file in:
  // replaced as an existing file would be, its mode kept.
  EXPECT_EQ(
      ResizeWithFaults(folder_ / "in.bmp", folder_ / "new.bmp", {"ZELVO_FAULT_APPEAR=new.bmp"}),
      kDone);
  EXPECT_EQ(ReadBytes(folder_ / "new.bmp"), half_);
  EXPECT_EQ(fs::status(folder_ / "new.bmp").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Planted by another user in a sticky, world-writable folder: refused as
  // if it had been there from the start, and left as it was.
  const fs::path sticky = folder_ / "sticky";
  fs::create_directory(sticky);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  EXPECT_EQ(ResizeWithFaults(folder_ / "in.bmp", sticky / "thumb.bmp",
                             {"ZELVO_FAULT_APPEAR=thumb.bmp",
                              "ZELVO_FAULT_APPEAR_UID=" + std::to_string(other)}),
            ZELVO_STATUS_DESTINATION_NOT_WRITTEN);
  EXPECT_EQ(ReadBytes(sticky / "thumb.bmp"),
            (std::vector<uint8_t>{'a', 'p', 'p', 'e', 'a', 'r', 'e', 'd', '\n'}));
  struct stat info {};
  ASSERT_EQ(stat((sticky / "thumb.bmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, other);
  EXPECT_EQ(NamesIn(sticky), std::vector<std::string>{"thumb.bmp"});
}
#endif

bool Shell(const std::string &command) {
  return std::system(("{ " + command + "; } >/dev/null 2>&1").c_str()) == 0;
}

// The value of an extended attribute, or "(none)".
std::string Attribute(const fs::path &path, const char *name) {
  char value[4096];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

TEST_F(DestinationGuardsTest, ReplacedFileKeepsUserAttributesAndItsAcl) {
  if (!Shell("command -v setfattr && command -v setfacl")) {
    GTEST_SKIP() << "needs setfattr and setfacl (the attr and acl packages)";
  }
  const fs::path out = folder_ / "out.bmp";
  WriteBytes(out, kOld);
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const std::string name = "'" + out.string() + "'";
  if (!Shell("setfattr -n user.note -v kept " + name) || !Shell("setfacl -m u:nobody:r " + name)) {
    GTEST_SKIP() << "this file system takes no user attributes or ACLs";
  }
  ASSERT_TRUE(Shell("setfattr -n user.empty " + name));
  const std::string acl = Attribute(out, "system.posix_acl_access");
  ASSERT_NE(acl, "(none)");

  ASSERT_EQ(Resize(folder_ / "in.bmp", out, 50), kDone);
  EXPECT_EQ(ReadBytes(out), half_);
  EXPECT_EQ(Attribute(out, "user.note"), "kept");
  EXPECT_EQ(Attribute(out, "user.empty"), "");
  EXPECT_EQ(Attribute(out, "system.posix_acl_access"), acl);
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A file with no ACL of its own stays without one, though its folder's
  // default ACL would give a new file one.
  const fs::path inherits = folder_ / "inherits";
  fs::create_directory(inherits);
  const fs::path plain = inherits / "plain.bmp";
  WriteBytes(plain, kOld);
  ASSERT_TRUE(Shell("setfacl -d -m u:nobody:rw '" + inherits.string() + "'"));
  ASSERT_EQ(Resize(folder_ / "in.bmp", plain, 50), kDone);
  EXPECT_EQ(Attribute(plain, "system.posix_acl_access"), "(none)");
  EXPECT_EQ(folder_.Names(), (std::vector<std::string>{"in.bmp", "inherits", "out.bmp"}));
}

}  // namespace
}  // namespace zelvo_test
