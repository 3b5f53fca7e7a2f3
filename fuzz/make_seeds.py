#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzz target's seed corpus: small valid and invalid BMP files.

Each seed is a source file followed by two little-endian bytes that choose
the scale: an ordinary percentage p in -200..1000 is the code p + 200; the
codes 0xFFF0..0xFFFF pick the extreme scales of the fuzz target's table.

    python3 fuzz/make_seeds.py [FOLDER]     (default: fuzz/corpus)
"""
import os
import struct
import sys

# Index in the fuzz target's table of extreme scales.
EXTREME = {"INT32_MIN": 0, "-1": 3, "0": 4, "1": 5, "1000000000": 13, "INT32_MAX": 15}


def pattern(width, height, seed):
    """Rows from the top, 3 bytes a pixel, every byte distinct-ish."""
    state = seed * 2654435761 + 12345
    rows = []
    for _ in range(height):
        row = bytearray()
        for _ in range(3 * width):
            state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
            row.append(state >> 24)
        rows.append(bytes(row))
    return rows


def bmp(width, height, seed=1, top_down=False, table=0, gap=0, drop_filler=False,
        **fields):
    """A 24-bit BI_RGB file; fields override header values by name."""
    stride = (3 * width + 3) // 4 * 4
    offset = 54 + 4 * table + gap
    rows = pattern(width, height, seed)
    if not top_down:
        rows.reverse()
    pixels = b"".join(row + b"\0" * (stride - len(row)) for row in rows)
    if drop_filler and pixels:
        pixels = pixels[: len(pixels) - (stride - 3 * width)]
    h = {
        "bfType": b"BM", "bfSize": offset + len(pixels), "bfOffBits": offset,
        "biSize": 40, "biWidth": width, "biHeight": -height if top_down else height,
        "biPlanes": 1, "biBitCount": 24, "biCompression": 0,
        "biSizeImage": stride * height, "biClrUsed": table, "biClrImportant": 0,
    }
    h.update(fields)
    head = h["bfType"] + struct.pack("<IHHI", h["bfSize"] & 0xFFFFFFFF, 0, 0,
                                     h["bfOffBits"] & 0xFFFFFFFF)
    info = struct.pack("<IiiHHIIiiII", h["biSize"], h["biWidth"], h["biHeight"],
                       h["biPlanes"], h["biBitCount"], h["biCompression"],
                       h["biSizeImage"], 2835, 2835, h["biClrUsed"],
                       h["biClrImportant"])
    between = bytes((0xA5 ^ i) & 0xFF for i in range(54, offset))
    return head + info + between + pixels


def percent(p):
    return struct.pack("<H", p + 200)


def extreme(name):
    return struct.pack("<H", 0xFFF0 + EXTREME[name])


def seeds():
    valid = bmp(6, 5)
    yield "valid-6x5-50", valid + percent(50)
    yield "valid-6x5-100", valid + percent(100)
    yield "valid-6x5-333", valid + percent(333)
    yield "valid-1x1-1000", bmp(1, 1) + percent(1000)
    yield "valid-3x2-0", bmp(3, 2) + extreme("0")
    yield "top-down-4x3-150", bmp(4, 3, top_down=True) + percent(150)
    yield "colour-table-gap-5x4-75", bmp(5, 4, table=3, gap=5) + percent(75)
    yield "no-last-filler-5x3-200", bmp(5, 3, drop_filler=True) + percent(200)
    yield "width-0-40", bmp(0, 5) + percent(40)
    yield "height-0-40", bmp(5, 0) + percent(40)
    yield "width-0-huge-height", bmp(0, 0, biHeight=0x7FFFFFFF) + extreme("INT32_MAX")
    yield "height-minus-1-300", bmp(7, 1, top_down=True) + percent(300)
    yield "offset-0-100", bmp(6, 5, bfOffBits=0) + percent(100)
    yield "offset-in-headers-100", bmp(6, 5, bfOffBits=20) + percent(100)
    yield "offset-at-end", bmp(6, 5, bfOffBits=len(valid)) + percent(100)
    yield "offset-max", bmp(6, 5, bfOffBits=0xFFFFFFFF) + percent(100)
    yield "bit-count-8", bmp(4, 4, biBitCount=8) + percent(50)
    yield "compression-1", bmp(4, 4, biCompression=1) + percent(50)
    yield "both-colour-counts", bmp(4, 4, biClrUsed=2, biClrImportant=2) + percent(50)
    yield "width-minus-1", bmp(4, 4, biWidth=-1) + percent(50)
    yield "height-int32-min", bmp(4, 4, biHeight=-0x80000000) + percent(50)
    yield "width-int32-max", bmp(4, 4, biWidth=0x7FFFFFFF) + extreme("1")
    yield "claim-30000x30000-in-100-bytes", bmp(6, 5, biWidth=30000, biHeight=30000)[:100] + percent(100)
    yield "percent-int32-min", valid + extreme("INT32_MIN")
    yield "percent-minus-1", valid + extreme("-1")
    yield "percent-int32-max", valid + extreme("INT32_MAX")
    yield "percent-1e9-one-row", bmp(3, 0) + extreme("1000000000")
    yield "truncated-10", valid[:10] + percent(50)
    yield "truncated-30", valid[:30] + percent(50)
    yield "truncated-60", valid[:60] + percent(50)
    yield "truncated-last-row", valid[:-10] + percent(50)
    yield "empty", percent(50)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus"))
