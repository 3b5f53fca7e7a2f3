#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""resize.py: scale one 24-bit uncompressed BMP file with BitmapResize.

    python3 resize.py SOURCE DESTINATION PERCENT

The Python form of resize.c, on the standard library alone: ctypes loads
the installed library (Linux and other POSIX systems) by its SONAME, so
the loader finds it where it finds any library: installed under /usr, or
through LD_LIBRARY_PATH for a private prefix:

    LD_LIBRARY_PATH=/opt/zelvo/lib python3 resize.py photo.bmp thumb.bmp 25

Exits 0 when the destination was written, 1 when the resize failed (the
status and, for 1, 2 and 4, the system's reason on standard error) and 2
for bad arguments. Any file name works, UTF-8 or not.
"""

import ctypes
import os
import sys

ZELVO_STATUS_DONE = 999
MEANINGS = {
    1: "cannot open the source",
    2: "the source is shorter than a BMP file header, or cannot be read",
    3: "the source is not a 24-bit uncompressed BMP file that can be resized",
    4: "cannot write the destination",
}
# Statuses 1, 2 and 4 come from a failed system call, whose reason the
# library leaves in errno; a source merely too short to hold a header
# (status 2) has none.
STATUSES_WITH_REASON = (1, 2, 4)
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1


def load_library():
    # use_errno: ctypes keeps a copy of errno as the call left it, before
    # Python's own calls can change it.
    library = ctypes.CDLL("libZelvoResizer.so.1", use_errno=True)
    path = ctypes.POINTER(ctypes.c_uint16)
    library.BitmapResize.argtypes = [path, path, ctypes.c_int32]
    library.BitmapResize.restype = ctypes.c_int32
    return library


def path_from_name(name):
    """A NUL-terminated UTF-16 path, in the CPU's byte order (char16_t),
    for any POSIX file name.

    Not ctypes.c_wchar_p: wchar_t is UTF-32 on Linux. The name's bytes are
    taken back from Python (os.fsencode, whatever the locale), decoded as
    UTF-8 with each other byte as the lone surrogate U+DC80..U+DCFF
    (surrogateescape, the library's own convention), and encoded with
    those surrogates kept (surrogatepass).
    """
    text = os.fsencode(name).decode("utf-8", "surrogateescape")
    encoding = "utf-16-le" if sys.byteorder == "little" else "utf-16-be"
    units = text.encode(encoding, "surrogatepass") + b"\0\0"
    # Copied into an array of 16-bit units, so the path is aligned as
    # char16_t must be.
    return (ctypes.c_uint16 * (len(units) // 2)).from_buffer_copy(units)


def parse_percent(text):
    """A whole number in the int32 range, optionally followed by '%'."""
    digits = text[:-1] if text.endswith("%") else text
    body = digits[1:] if digits[:1] in ("-", "+") else digits
    if not body.isascii() or not body.isdigit():
        return None
    value = int(digits)
    return value if INT32_MIN <= value <= INT32_MAX else None


def main(arguments):
    if len(arguments) != 3:
        print("usage: resize.py SOURCE DESTINATION PERCENT", file=sys.stderr)
        return 2
    source, destination, percent_text = arguments
    percent = parse_percent(percent_text)
    if percent is None:
        print(
            "resize.py: PERCENT must be a whole number in the int32 range, not '%s'"
            % percent_text,
            file=sys.stderr,
        )
        return 2
    library = load_library()
    ctypes.set_errno(0)
    status = library.BitmapResize(path_from_name(source), path_from_name(destination), percent)
    reason = ctypes.get_errno()
    if status == ZELVO_STATUS_DONE:
        return 0
    meaning = MEANINGS.get(status, "unknown status")
    if status in STATUSES_WITH_REASON and reason != 0:
        print("resize.py: %s (status %d): %s" % (meaning, status, os.strerror(reason)),
              file=sys.stderr)
    else:
        print("resize.py: %s (status %d)" % (meaning, status), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
