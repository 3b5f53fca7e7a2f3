// SPDX-License-Identifier: MIT
/*
 * ZelvoResizer: resize 24-bit uncompressed BMP files.
 *
 *     int32_t BitmapResize(const ZelvoPathChar *sourcePath,
 *                          const ZelvoPathChar *destinationPath,
 *                          int32_t scalePercent);
 *
 * Paths are NUL-terminated UTF-16 strings: `char16_t` on POSIX systems (in
 * C++ write u"photo.bmp"; the path is converted to UTF-8 for the file
 * system), `wchar_t` on Windows.
 *
 * Names that are not UTF-8 (POSIX)
 *   A POSIX file name is any bytes but NUL. A byte 0x80..0xFF that is not
 *   part of a valid UTF-8 sequence (a Latin-1 "caf\xE9.bmp") is given as the
 *   lone low surrogate U+DC80..U+DCFF (u"caf\xDCE9.bmp"), the convention of
 *   Python's "surrogateescape": the library writes that byte into the name.
 *   Any other unpaired surrogate is not valid UTF-16 (status 1 or 4, errno
 *   EILSEQ). On Windows every unpaired surrogate is refused so.
 *
 * What is accepted
 *   A source whose 40-byte info header says 24 bits per pixel and no
 *   compression (BI_RGB), and whose colour-count fields (biClrUsed,
 *   biClrImportant) are not both non-zero. The "BM" signature, biSize,
 *   biPlanes and the resolution fields are not examined; any colour table or
 *   gap before the pixels is skipped, since the pixels are read at bfOffBits.
 *   Rows may be bottom-up (positive biHeight) or top-down (negative).
 *   The file must actually hold every row it claims: |biHeight| rows of
 *   3 * biWidth bytes at the row stride from bfOffBits (the filler after the
 *   last row may be missing). This is checked before anything is allocated,
 *   so a small file cannot make the library reserve a huge image. A pipe or
 *   FIFO (or /dev/stdin) is read forward through its one open, to the end
 *   its header claims: a stream that ends before it is refused (3) as the
 *   same file is, whichever rows are sampled. What it passes over is read
 *   in blocks of 64 KiB.
 *
 * How the source is read
 *   Through the one open that read its headers, for a file as for a pipe,
 *   never mapped: each source row the stretch samples is read once, and a
 *   source cut short or failing while it is read gives status 3, never a
 *   signal. After the last read a file's length is checked again. Pixels
 *   that overlap the headers (bfOffBits below 54) are taken from the header
 *   bytes, so a pipe gives what the same file gives.
 *
 * What a call holds
 *   A few hundred KiB, at every shape and for every destination, the same
 *   on every CPU: the destination is made in bands of about 256 KiB, each
 *   written as soon as it is made, from at most 256 KiB of source read at a
 *   time. A band is a run of whole rows, or a piece of one row when rows
 *   are wider than that: a piece samples the source span that holds its
 *   columns, read in one go, through a column map of its own. Nothing whose
 *   size depends on the width or height is allocated, and no row need be
 *   addressable whole, so a 32-bit CPU resizes rows past 4 GiB as a 64-bit
 *   one does: statuses depend on the file, never the CPU (memory aside).
 *   A destination written in place (a FIFO, a pipe, a device, /dev/stdout)
 *   gets the headers with the first band, then every band in file order as
 *   it is made. A source that fails after that (status 3), or a write that
 *   fails (4), leaves what was written before it: a reader sees the image
 *   cut short, its headers stating the whole size, and must go by the
 *   status. Two orders cannot be streamed: a top-down source that can only
 *   be read forward (a pipe), whose rows come from the image's top, into a
 *   destination that can only be written forward; and, when rows are made
 *   in pieces, a forward-only source whose rows are enlarged (each would be
 *   read twice). Such a source is copied as it arrives into a nameless
 *   temporary file (O_TMPFILE in $TMPDIR, else /tmp; on Windows the
 *   temporary folder, deleted on close), as large as the bytes that
 *   arrived, and the image is made from there: memory stays as above. A
 *   copy that cannot be made or filled is status 4.
 *
 * The new size
 *   Both sides are scaled in IEEE single precision, exactly so on every CPU:
 *   factor = (float)scalePercent * 0.01f, then new = (int32)((float)old *
 *   factor), truncated toward zero. 0.01f is slightly below 0.01, so 10% of
 *   100 pixels is 9 pixels. There is no minimum: a side may become 0, which
 *   gives a 54-byte file of headers alone.
 *
 * Sampling
 *   Nearest pixel at pixel centres: destination column x (of w) takes source
 *   column ceil((2x + 1) * W / (2w)) - 1 (of W), the source pixel whose span
 *   holds the destination pixel's centre, a centre on a border going to the
 *   lower index. Rows the same, counted from the top of the image.
 *
 * What is written
 *   A BMP file of exactly 54 + stride * height bytes: the 14-byte file
 *   header, the 40-byte info header (24 bits, BI_RGB, positive height, all
 *   optional fields 0), then bottom-up rows, each padded with zero bytes to a
 *   multiple of 4. The new file is made in the destination's folder (without
 *   a name where the system allows, so a killed process leaves nothing) and
 *   renamed over the destination only after every write and the close
 *   succeeded, so a failed call never leaves a half-written file or loses
 *   the old one. Not a guarantee against power loss: nothing is flushed to
 *   disk, as with cp. Replacing a file needs write permission on its folder:
 *   a writable file in a read-only folder gets status 4 and stays as it was.
 *   A replaced file keeps its permission bits, its group (and owner, when
 *   the caller is root), its user.* extended attributes and POSIX ACL, or
 *   is not replaced (status 4): a caller that may write a file but not read
 *   its attributes, or not give its group, cannot replace it. It cannot
 *   keep its owner otherwise, its hard links or other attributes.
 *   A symbolic link keeps pointing at the file it names, which is the one
 *   replaced, except that in a sticky, world-writable folder (/tmp) only a
 *   link of the caller or of the folder's owner is followed, in any
 *   component of the path, and only such an existing FIFO or regular file
 *   is written, as the kernel's protected rules have it; another's gets
 *   status 4 with nothing written or created. A destination
 *   that is not a regular file (a FIFO, a device, /dev/stdout to a pipe) is
 *   written in place. A destination the caller may not write is refused
 *   with status 4, as a plain overwrite would be. The destination may be the
 *   source itself. SIGPIPE and SIGXFSZ raised by a write are kept from the
 *   process (blocked in the calling thread meanwhile); the call returns 4.
 *
 * Names of the caller's descriptors (POSIX)
 *   /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N
 *   (also /proc/thread-self/fd/N and /proc/PID/fd/N of the caller's PID),
 *   and links leading to them, name the descriptors open when the call
 *   starts. One that is closed then gives status 1 as the source, 4 as the
 *   destination, with errno EBADF, and nothing is written anywhere: the
 *   descriptors a call opens take the lowest free numbers, and no write of
 *   the call ever goes to one of them (a destination that reaches the
 *   call's own source through such a name is refused so). Windows has no
 *   such names.
 *   See docs/windows.md for Windows, where some of this differs.
 *
 * Statuses
 *   999  done: the destination holds the resized image.
 *   1    the source cannot be opened for reading (also a folder, a null
 *        path, or one that is not valid UTF-16). Destination untouched.
 *   2    the source is shorter than the 14-byte file header, or reading it
 *        failed. Destination untouched.
 *   3    the source is refused: not 24-bit BI_RGB, both colour counts set,
 *        cut short inside the info header or the pixels, a negative width,
 *        a height of INT32_MIN, a negative scalePercent, a new size too big
 *        for the format's 32-bit size fields, a read of its pixels that
 *        failed or came back short (a failing disk, a file cut short by
 *        another process), or a file found shorter
 *        after the last read than its rows need. A file rewritten in place
 *        while it is read, at the same length, is not detected. Destination
 *        untouched, even when the destination could not have been written,
 *        but for one written in place: it keeps the bands it took before.
 *   4    the destination could not be written: a null or invalid path, no
 *        such folder, no permission, another user's link in a shared folder,
 *        a full disk, any failed write, not enough memory, or a temporary
 *        copy of a stream (see above) that cannot be made or filled, once
 *        the stream has been read whole; on Windows also a path naming
 *        an alternate data stream (photo.bmp:thumb), or a file another
 *        program kept open for more than about two seconds. A regular file
 *        at the destination path is exactly as it was, and no temporary file
 *        is left; a FIFO, pipe or device, written in place as the image is
 *        made, keeps the part it took before the failure (also for 3).
 *   Source statuses come first: a refused source with a bad destination
 *   gets 1, 2 or 3.
 *
 * The system's reason
 *   The status is the whole contract; as with fopen, the system's reason is
 *   left beside it for a message. When BitmapResize returns anything but
 *   999, errno on POSIX (GetLastError() on Windows) holds the error of the
 *   system call that failed, as it failed: for example ENOENT for a missing
 *   file or folder, EACCES for no permission or another user's link in a
 *   shared sticky folder, EISDIR for a folder, ELOOP for a loop of links,
 *   ENOSPC for a full disk, EFBIG past a file-size limit, EIO for a failing
 *   disk (also beside a 3, when the pixels could not be read). The library sets
 *   it itself for what it finds without the system: EINVAL for a null path,
 *   EILSEQ for a path that is not valid UTF-16, ENOMEM when memory is short
 *   (on Windows ERROR_INVALID_PARAMETER, ERROR_NO_UNICODE_TRANSLATION,
 *   ERROR_NOT_ENOUGH_MEMORY; an empty path is ERROR_PATH_NOT_FOUND, a
 *   stream name ERROR_INVALID_NAME). It is 0 when no system call failed: a
 *   source shorter than its file header (2), a refused header or a file
 *   cut short (3). It is left last, once every file and handle of the call
 *   has been closed. After 999 it is unspecified.
 *
 * Calls keep no state and may run on several threads at once. No exception
 * leaves BitmapResize; nothing is logged.
 *
 * Sample exports (C++ only)
 *   CZelvoResizer, fnZelvoResizer and nZelvoResizer are placeholders the
 *   library has always exported; they do no work. fnZelvoResizer() returns
 *   42; nZelvoResizer starts at 0 and the library never touches it;
 *   CZelvoResizer has no state, and its constructor and copy assignment do
 *   nothing observable.
 */
#ifndef ZELVO_RESIZER_H
#define ZELVO_RESIZER_H

#include <stdint.h>

#if defined(_WIN32)
#include <wchar.h>
typedef wchar_t ZelvoPathChar;
#elif defined(__cplusplus)
typedef char16_t ZelvoPathChar;
#else
#include <uchar.h>
typedef char16_t ZelvoPathChar;
#endif

#if defined(ZELVO_RESIZER_STATIC)
#define ZELVO_RESIZER_API
#elif defined(_WIN32)
#if defined(ZELVO_RESIZER_BUILDING)
/* The module-definition file lists the exports with their ordinals; a
   dllexport here would add names to it (a second constructor symbol). */
#define ZELVO_RESIZER_API
#else
#define ZELVO_RESIZER_API __declspec(dllimport)
#endif
#else
#define ZELVO_RESIZER_API __attribute__((visibility("default")))
#endif

/* The calling convention of BitmapResize and fnZelvoResizer: __cdecl on
   32-bit x86 Windows, whatever the caller's default (/Gz makes it stdcall;
   a P/Invoke declaration must say CallingConvention.Cdecl); the system's
   only one elsewhere. */
#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define ZELVO_CALL __cdecl
#else
#define ZELVO_CALL
#endif

/* The version of the library this header comes with, as its package and
   CMake know it; compare at compile time: #if ZELVO_VERSION_MAJOR > 1 ... */
#define ZELVO_VERSION_MAJOR 1
#define ZELVO_VERSION_MINOR 2
#define ZELVO_VERSION_PATCH 0

#define ZELVO_STATUS_DONE 999
#define ZELVO_STATUS_SOURCE_NOT_OPENED 1
#define ZELVO_STATUS_SOURCE_TOO_SHORT 2
#define ZELVO_STATUS_SOURCE_REFUSED 3
#define ZELVO_STATUS_DESTINATION_NOT_WRITTEN 4

#ifdef __cplusplus
extern "C" {
#endif

ZELVO_RESIZER_API int32_t ZELVO_CALL BitmapResize(const ZelvoPathChar *sourcePath,
                                                  const ZelvoPathChar *destinationPath,
                                                  int32_t scalePercent);

#ifdef __cplusplus
}

class ZELVO_RESIZER_API CZelvoResizer {
 public:
  CZelvoResizer();
  CZelvoResizer &operator=(const CZelvoResizer &other);
};

ZELVO_RESIZER_API int32_t ZELVO_CALL fnZelvoResizer();

extern ZELVO_RESIZER_API int32_t nZelvoResizer;
#endif

#endif
