// SPDX-License-Identifier: MIT
/* Preloaded into a child process that resizes a file, to make file calls
   fail the way a failing disk or another process would make them fail,
   with nothing in the library itself to arrange it. Set by the
   environment:
     ZELVO_FAULT_PATH       the file whose opens and reads are watched
     ZELVO_FAULT_AT         the file offset whose read faults: the first
                            read that covers it (its whole request) is hit
     ZELVO_FAULT_KIND       "eio": the read fails with EIO; "short": it and
                            every later read return one byte less than
                            asked, as at the end of a file; "zeros": the
                            file is cut short at ZELVO_FAULT_AT and the read
                            returns zeros for all it asked, as some FUSE
                            file systems do for a file cut short under them
     ZELVO_FAULT_LSTAT      a file name whose lstat (fstatat without
                            following links) fails with EIO
     ZELVO_FAULT_CALL       "NAME" or "NAME:ATTRIBUTE": every fchown,
                            fchmod, flistxattr, fgetxattr or fsetxattr of
                            that name fails (fgetxattr and fsetxattr only
                            on ATTRIBUTE when it is given)
     ZELVO_FAULT_ERRNO      its errno: EIO, EACCES, ENOTSUP or (by default)
                            EPERM
     ZELVO_FAULT_APPEAR     a file name: just before the first linkat that
                            gives a file that name, another process seems
                            to create it (mode 0640, "appeared\n"), owned by
                            ZELVO_FAULT_APPEAR_UID when that is set
     ZELVO_FAULT_SWAP       "NAME:OTHER": at the first openat of a name
                            whose last component is NAME, that name and the
                            path OTHER trade places (renameat2 with
                            RENAME_EXCHANGE), as another user who may
                            rename in the folder would make them
     ZELVO_FAULT_SWAP_WHEN  "before" (the default) or "after" that open
     ZELVO_FAULT_NO_TMPFILE "1": every open with O_TMPFILE fails with
                            EOPNOTSUPP, as on a file system without it
     ZELVO_FAULT_COUNT_READS  a file that gets, as the process exits, the
                            number of read() calls made on ZELVO_FAULT_PATH
     ZELVO_FAULT_LOG_WRITES  a file that gets, as the process exits, a line
                            "OFFSET SIZE" for each pwrite() or pwritev() the process
                            made, in the order made
   Only reads through descriptors opened from ZELVO_FAULT_PATH count. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

typedef int (*open_fn)(const char *, int, ...);
typedef ssize_t (*read_fn)(int, void *, size_t);
typedef ssize_t (*pread_fn)(int, void *, size_t, off_t);
typedef ssize_t (*pwrite_fn)(int, const void *, size_t, off_t);
/* The stat record stays opaque: fstatat and fstatat64 take different ones. */
typedef int (*fstatat_fn)(int, const char *, void *, int);

static int watched_fd = -1;
static int fault_done = 0;
static off_t stream_position = 0;  /* of reads without an offset */
static long long stream_reads = 0; /* read() calls on the watched file */

/* The positional writes of ZELVO_FAULT_LOG_WRITES, the first kLoggedWrites. */
enum { kLoggedWrites = 1 << 16 };
static long long logged_writes[kLoggedWrites][2];
static int logged_count = 0;

__attribute__((destructor)) static void write_write_log(void) {
  const char *path = getenv("ZELVO_FAULT_LOG_WRITES");
  if (path == NULL || path[0] == '\0') {
    return;
  }
  FILE *file = fopen(path, "w");
  if (file != NULL) {
    for (int i = 0; i < logged_count; ++i) {
      fprintf(file, "%lld %lld\n", logged_writes[i][0], logged_writes[i][1]);
    }
    fclose(file);
  }
}

/* The count of ZELVO_FAULT_COUNT_READS, written as the process exits. */
__attribute__((destructor)) static void write_read_count(void) {
  const char *path = getenv("ZELVO_FAULT_COUNT_READS");
  if (path == NULL || path[0] == '\0') {
    return;
  }
  FILE *file = fopen(path, "w");
  if (file != NULL) {
    fprintf(file, "%lld\n", stream_reads);
    fclose(file);
  }
}

static const char *setting(const char *name) {
  const char *value = getenv(name);
  return value != NULL && value[0] != '\0' ? value : NULL;
}

static int tmpfile_refused(int flags) {
  if ((flags & O_TMPFILE) == O_TMPFILE && setting("ZELVO_FAULT_NO_TMPFILE") != NULL) {
    errno = EOPNOTSUPP;
    return 1;
  }
  return 0;
}

static int watched_open(const char *name, const char *path, int flags, mode_t mode) {
  if (tmpfile_refused(flags)) {
    return -1;
  }
  const char *watched = setting("ZELVO_FAULT_PATH");
  const int is_watched = watched != NULL && strcmp(path, watched) == 0;
  open_fn real = (open_fn)dlsym(RTLD_NEXT, name);
  const int fd = real(path, flags, mode);
  if (is_watched && fd >= 0) {
    watched_fd = fd;
  }
  return fd;
}

/* How much of a read of size bytes at offset of fd to let through: size,
   or less, or -1 for a failure with errno set; *zeros when the read is to
   come back as zeros. */
static ssize_t allowed(int fd, size_t size, off_t offset, int *zeros) {
  *zeros = 0;
  const char *kind = setting("ZELVO_FAULT_KIND");
  if (fd != watched_fd || kind == NULL || setting("ZELVO_FAULT_AT") == NULL) {
    return (ssize_t)size;
  }
  const int short_reads = strcmp(kind, "short") == 0;
  if (fault_done) {
    return short_reads && size > 0 ? (ssize_t)size - 1 : (ssize_t)size;
  }
  const long long at = atoll(setting("ZELVO_FAULT_AT"));
  if (at < (long long)offset || at >= (long long)offset + (long long)size) {
    return (ssize_t)size;
  }
  fault_done = 1;
  if (short_reads) {
    return size > 0 ? (ssize_t)size - 1 : 0;
  }
  if (strcmp(kind, "zeros") == 0) {
    if (ftruncate(fd, (off_t)at) != 0) {
      return -1;
    }
    *zeros = 1;
    return (ssize_t)size;
  }
  errno = EIO;
  return -1;
}

#define OPEN_WRAPPER(name)                         \
  int name(const char *path, int flags, ...) {     \
    mode_t mode = 0;                               \
    if (flags & (O_CREAT | O_TMPFILE)) {           \
      va_list arguments;                           \
      va_start(arguments, flags);                  \
      mode = (mode_t)va_arg(arguments, int);       \
      va_end(arguments);                           \
    }                                              \
    return watched_open(#name, path, flags, mode); \
  }
OPEN_WRAPPER(open)
OPEN_WRAPPER(open64)

#define PREAD_WRAPPER(name)                                       \
  ssize_t name(int fd, void *buffer, size_t size, off_t offset) { \
    int zeros = 0;                                                \
    const ssize_t let = allowed(fd, size, offset, &zeros);        \
    if (let < 0) {                                                \
      return -1;                                                  \
    }                                                             \
    if (zeros) {                                                  \
      memset(buffer, 0, size);                                    \
      return (ssize_t)size;                                       \
    }                                                             \
    pread_fn real = (pread_fn)dlsym(RTLD_NEXT, #name);            \
    return real(fd, buffer, (size_t)let, offset);                 \
  }
PREAD_WRAPPER(pread)
PREAD_WRAPPER(pread64)

#define PWRITE_WRAPPER(name)                                          \
  ssize_t name(int fd, const void *data, size_t size, off_t offset) { \
    if (logged_count < kLoggedWrites) {                               \
      logged_writes[logged_count][0] = (long long)offset;             \
      logged_writes[logged_count][1] = (long long)size;               \
      ++logged_count;                                                 \
    }                                                                 \
    pwrite_fn real = (pwrite_fn)dlsym(RTLD_NEXT, #name);              \
    return real(fd, data, size, offset);                              \
  }
PWRITE_WRAPPER(pwrite)
PWRITE_WRAPPER(pwrite64)

typedef ssize_t (*pwritev_fn)(int, const struct iovec *, int, off_t);

#define PWRITEV_WRAPPER(name)                                                  \
  ssize_t name(int fd, const struct iovec *vectors, int count, off_t offset) { \
    size_t size = 0;                                                           \
    for (int i = 0; i < count; ++i) {                                          \
      size += vectors[i].iov_len;                                              \
    }                                                                          \
    if (logged_count < kLoggedWrites) {                                        \
      logged_writes[logged_count][0] = (long long)offset;                      \
      logged_writes[logged_count][1] = (long long)size;                        \
      ++logged_count;                                                          \
    }                                                                          \
    pwritev_fn real = (pwritev_fn)dlsym(RTLD_NEXT, #name);                     \
    return real(fd, vectors, count, offset);                                   \
  }
PWRITEV_WRAPPER(pwritev)
PWRITEV_WRAPPER(pwritev64)

ssize_t read(int fd, void *buffer, size_t size) {
  if (fd == watched_fd) {
    ++stream_reads;
  }
  int zeros = 0;
  const ssize_t let = allowed(fd, size, stream_position, &zeros);
  if (let < 0) {
    return -1;
  }
  if (zeros) {
    memset(buffer, 0, size);
    stream_position += (off_t)size;
    return (ssize_t)size;
  }
  read_fn real = (read_fn)dlsym(RTLD_NEXT, "read");
  const ssize_t got = real(fd, buffer, (size_t)let);
  if (fd == watched_fd && got > 0) {
    stream_position += got;
  }
  return got;
}

/* The last component of path. */
static const char *last_name(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != NULL ? slash + 1 : path;
}

#define FSTATAT_WRAPPER(name)                                     \
  int name(int folder, const char *path, void *info, int flags) { \
    const char *failing = setting("ZELVO_FAULT_LSTAT");           \
    if (failing != NULL && (flags & AT_SYMLINK_NOFOLLOW) &&       \
        strcmp(last_name(path), failing) == 0) {                  \
      errno = EIO;                                                \
      return -1;                                                  \
    }                                                             \
    fstatat_fn real = (fstatat_fn)dlsym(RTLD_NEXT, #name);        \
    return real(folder, path, info, flags);                       \
  }
FSTATAT_WRAPPER(fstatat)
FSTATAT_WRAPPER(fstatat64)

typedef int (*openat_fn)(int, const char *, int, ...);

/* The swap of ZELVO_FAULT_SWAP, when the open is that of its name. */
static void swap_places(int folder, const char *path, const char *when) {
  static int swapped = 0;
  const char *setting_text = setting("ZELVO_FAULT_SWAP");
  const char *after = setting("ZELVO_FAULT_SWAP_WHEN");
  const int wanted_when = strcmp(after != NULL ? after : "before", when) == 0;
  const char *colon = setting_text != NULL ? strchr(setting_text, ':') : NULL;
  if (swapped || !wanted_when || colon == NULL) {
    return;
  }
  const char *name = last_name(path);
  if (strlen(name) != (size_t)(colon - setting_text) ||
      strncmp(name, setting_text, (size_t)(colon - setting_text)) != 0) {
    return;
  }
  swapped = 1;
  syscall(SYS_renameat2, folder, path, AT_FDCWD, colon + 1, RENAME_EXCHANGE);
}

#define OPENAT_WRAPPER(name)                               \
  int name(int folder, const char *path, int flags, ...) { \
    mode_t mode = 0;                                       \
    if (flags & (O_CREAT | O_TMPFILE)) {                   \
      va_list arguments;                                   \
      va_start(arguments, flags);                          \
      mode = (mode_t)va_arg(arguments, int);               \
      va_end(arguments);                                   \
    }                                                      \
    if (tmpfile_refused(flags)) {                          \
      return -1;                                           \
    }                                                      \
    swap_places(folder, path, "before");                   \
    openat_fn real = (openat_fn)dlsym(RTLD_NEXT, #name);   \
    const int fd = real(folder, path, flags, mode);        \
    swap_places(folder, path, "after");                    \
    return fd;                                             \
  }
OPENAT_WRAPPER(openat)
OPENAT_WRAPPER(openat64)

static int fault_errno(void) {
  const char *name = setting("ZELVO_FAULT_ERRNO");
  if (name == NULL) {
    return EPERM;
  }
  return strcmp(name, "EIO") == 0       ? EIO
         : strcmp(name, "EACCES") == 0  ? EACCES
         : strcmp(name, "ENOTSUP") == 0 ? ENOTSUP
                                        : EPERM;
}

/* Whether ZELVO_FAULT_CALL names call (on attribute, if the setting names
   one); errno is set when it does. */
static int failing(const char *call, const char *attribute) {
  const char *wanted = setting("ZELVO_FAULT_CALL");
  const size_t length = strlen(call);
  if (wanted == NULL || strncmp(wanted, call, length) != 0) {
    return 0;
  }
  if (wanted[length] == ':' ? attribute == NULL || strcmp(wanted + length + 1, attribute) != 0
                            : wanted[length] != '\0') {
    return 0;
  }
  errno = fault_errno();
  return 1;
}

#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

int fchown(int fd, uid_t owner, gid_t group) {
  typedef int (*fn)(int, uid_t, gid_t);
  return failing("fchown", NULL) ? -1 : REAL("fchown", fn)(fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
  typedef int (*fn)(int, mode_t);
  return failing("fchmod", NULL) ? -1 : REAL("fchmod", fn)(fd, mode);
}

ssize_t flistxattr(int fd, char *names, size_t size) {
  typedef ssize_t (*fn)(int, char *, size_t);
  return failing("flistxattr", NULL) ? -1 : REAL("flistxattr", fn)(fd, names, size);
}

ssize_t fgetxattr(int fd, const char *name, void *value, size_t size) {
  typedef ssize_t (*fn)(int, const char *, void *, size_t);
  return failing("fgetxattr", name) ? -1 : REAL("fgetxattr", fn)(fd, name, value, size);
}

int fsetxattr(int fd, const char *name, const void *value, size_t size, int flags) {
  typedef int (*fn)(int, const char *, const void *, size_t, int);
  return failing("fsetxattr", name) ? -1 : REAL("fsetxattr", fn)(fd, name, value, size, flags);
}

typedef int (*linkat_fn)(int, const char *, int, const char *, int);

/* A file that appears under a name between the library's look at the
   destination and its linkat there. */
int linkat(int from_folder, const char *from, int folder, const char *name, int flags) {
  static int appeared = 0;
  const char *wanted = setting("ZELVO_FAULT_APPEAR");
  if (wanted != NULL && !appeared && strcmp(last_name(name), wanted) == 0) {
    appeared = 1;
    const int fd = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
    if (fd >= 0) {
      const char text[] = "appeared\n";
      if (write(fd, text, sizeof text - 1) < 0 ||
          (setting("ZELVO_FAULT_APPEAR_UID") != NULL &&
           fchown(fd, (uid_t)atol(setting("ZELVO_FAULT_APPEAR_UID")), (gid_t)-1) != 0)) {
        unlinkat(folder, name, 0);
      }
      fchmod(fd, 0640);
      close(fd);
    }
  }
  linkat_fn real = (linkat_fn)dlsym(RTLD_NEXT, "linkat");
  return real(from_folder, from, folder, name, flags);
}
