#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Converts 24-bit uncompressed BMP files to PNG, for showing them where BMP
does not display (the README's pictures). Standard library only.

    examples/bmp-to-png.py SOURCE.bmp [MORE.bmp ...]   writes SOURCE.png beside each
"""
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits != 24 or compression != 0:
        sys.exit("%s: not a 24-bit uncompressed BMP file" % path)
    top_down = height < 0
    height = abs(height)
    stride = (3 * width + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + stride * (y if top_down else height - 1 - y)
        bgr = data[start:start + 3 * width]
        rgb = bytearray(len(bgr))
        rgb[0::3], rgb[1::3], rgb[2::3] = bgr[2::3], bgr[1::3], bgr[0::3]
        rows.append(bytes(rgb))
    return width, height, rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main(paths):
    if not paths:
        sys.exit(__doc__.strip().splitlines()[-1].strip())
    for path in paths:
        width, height, rows = read_bmp(path)
        if width <= 0 or height <= 0:
            sys.exit("%s: a PNG cannot be %d x %d" % (path, width, height))
        write_png(path[:-4] + ".png" if path.lower().endswith(".bmp") else path + ".png",
                  width, height, rows)


if __name__ == "__main__":
    main(sys.argv[1:])
