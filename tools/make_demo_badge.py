#!/usr/bin/python3
"""Writes the demo badge of the app bundle at 1x and 2x (resources/app.bundle).

The two scales differ on purpose, so a rendered window shows which file was
chosen: the 1x badge is an orange disc with one white dot, the 2x badge a teal
disc with a white ring and two dots. Plain PNG written with the standard library.
"""
import math
import os
import struct
import sys
import zlib


def png(width, height, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def coverage(distance, radius):
    """How much of a pixel at `distance` from the centre lies inside `radius`."""
    return max(0.0, min(1.0, radius - distance + 0.5))


def badge(scale):
    size = 40 * scale
    centre = size / 2

    def pixel(x, y):
        d = math.hypot(x + 0.5 - centre, y + 0.5 - centre)
        disc = coverage(d, centre - 1)
        colour = (242, 140, 40) if scale == 1 else (20, 150, 140)
        white = 0.0
        if scale == 1:
            white = coverage(d, 6)
        else:
            white = max(coverage(d, 28) - coverage(d, 22), 0.0)
            for dx in (-9, 9):
                white = max(white, coverage(math.hypot(x + 0.5 - centre - dx, y + 0.5 - centre), 6))
        r, g, b = (round(c * (1 - white) + 255 * white) for c in colour)
        return (r, g, b, round(255 * disc))

    return png(size, size, pixel)


def main():
    bundle = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "app.bundle")
    for scale, name in ((1, "DemoBadge.png"), (2, "DemoBadge@2x.png")):
        with open(os.path.join(bundle, name), "wb") as out:
            out.write(badge(scale))


if __name__ == "__main__":
    main()
