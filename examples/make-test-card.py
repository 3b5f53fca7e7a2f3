#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes test-card.bmp: a 24-bit colour test card made for this project.

Colour bars over a grey ramp, a one-pixel border and a diagonal, so that
scaling, row order and channel order are all easy to check by eye.
"""
import struct
import sys

WIDTH, HEIGHT = 96, 64
BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0),
        (255, 0, 255), (255, 0, 0), (0, 0, 255), (0, 0, 0)]


def pixel(x, y):
    """(r, g, b) at column x, row y counted from the top."""
    if x in (0, WIDTH - 1) or y in (0, HEIGHT - 1) or x == y * WIDTH // HEIGHT:
        return (255, 0, 0)
    if y < HEIGHT * 2 // 3:
        return BARS[x * len(BARS) // WIDTH]
    grey = x * 255 // (WIDTH - 1)
    return (grey, grey, grey)


def main(path):
    stride = (3 * WIDTH + 3) // 4 * 4
    rows = []
    for y in range(HEIGHT - 1, -1, -1):  # bottom row first
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "test-card.bmp")
