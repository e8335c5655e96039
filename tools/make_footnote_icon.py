#!/usr/bin/python3
"""Draws the footnote marker asset "ic_footnote" of the app bundle: a round
badge with an asterisk cut out, white on transparent (the reader tints it
through its alpha), 12 points wide, at scales 1 and 2.

Usage: make_footnote_icon.py BUNDLE_DIR
"""

import math
import os
import struct
import sys
import zlib

POINTS = 12


def coverage(x, y, size):
    """Alpha of the pixel (x, y) of a size x size badge, from 4x4 samples."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            px = (x + (sx + 0.5) / 4) / size * 2 - 1
            py = (y + (sy + 0.5) / 4) / size * 2 - 1
            inside = px * px + py * py <= 0.92
            # Three bars of the asterisk, cut out of the badge.
            for angle in (90, 30, 150):
                a = math.radians(angle)
                along = px * math.cos(a) + py * math.sin(a)
                across = -px * math.sin(a) + py * math.cos(a)
                if abs(across) < 0.11 and abs(along) < 0.55:
                    inside = False
            hits += inside
    return round(hits * 255 / 16)


def png(size):
    rows = b""
    for y in range(size):
        rows += b"\x00" + b"".join(bytes((255, 255, 255, coverage(x, y, size))) for x in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main(bundle):
    for scale, suffix in ((1, ""), (2, "@2x")):
        with open(os.path.join(bundle, "ic_footnote%s.png" % suffix), "wb") as f:
            f.write(png(POINTS * scale))


if __name__ == "__main__":
    main(sys.argv[1])
