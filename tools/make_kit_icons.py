#!/usr/bin/python3
"""Draws the kit's icon assets into the app bundle at @2x and @3x: each one
colour, its shape in the alpha channel, so that views may show it as it is or
tint it as a template.

  ic_checked    22 x 22  a blue disc with a check mark cut out
  ic_unchecked  22 x 22  a grey ring
  ic_close      16 x 16  a cross of two round-capped strokes
  ic_back       12 x 20  a chevron pointing left
  ic_underline, ic_underline_cancel, ic_annotation, ic_share, ic_copy,
  ic_correction  22 x 22  the selection menu's white item masks
  ic_loupe     119 x 119  the magnifier's frame, a rim around a round window
                          centred at (59.5, 57.5), radius 57, left clear

An icon is a size in points, a colour and a list of shapes in point
coordinates (y down); a shape adds coverage, a shape marked "cut" removes it.
Add an icon by adding an entry to ICONS. The output is deterministic: a test
draws the icons again and compares them with the committed files.

Usage: make_kit_icons.py BUNDLE_DIR
"""

import math
import os
import struct
import sys
import zlib

SCALES = (2, 3)
SAMPLES = 5  # per pixel side


def disc(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def ring(cx, cy, radius, width):
    inner, outer = radius - width / 2, radius + width / 2
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def stroke(points, width):
    """Round-capped, round-joined line through the points."""
    segments = list(zip(points, points[1:]))
    half = width / 2

    def inside(x, y):
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
            t = min(1.0, max(0.0, t))
            px, py = ax + t * dx, ay + t * dy
            if (x - px) ** 2 + (y - py) ** 2 <= half * half:
                return True
        return False

    return inside


ICONS = {
    "ic_checked": {
        "size": (22, 22),
        "color": (0x77, 0xA4, 0xB3),
        "shapes": [
            ("add", disc(11, 11, 11)),
            ("cut", stroke([(6.2, 11.4), (9.6, 14.8), (16, 8.2)], 2)),
        ],
    },
    "ic_unchecked": {
        "size": (22, 22),
        "color": (0xA6, 0xA6, 0xA6),
        "shapes": [("add", ring(11, 11, 10.25, 1.5))],
    },
    "ic_close": {
        "size": (16, 16),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(2, 2), (14, 14)], 2)),
            ("add", stroke([(14, 2), (2, 14)], 2)),
        ],
    },
    "ic_back": {
        "size": (12, 20),
        "color": (0x33, 0x33, 0x33),
        "shapes": [("add", stroke([(10, 2), (2, 10), (10, 18)], 2.5))],
    },
    # The selection menu's items, white masks shown in the button's colour.
    "ic_underline": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(6, 3), (6, 10), (8, 13.5), (11, 14.5), (14, 13.5), (16, 10), (16, 3)], 2)),
            ("add", stroke([(4, 19), (18, 19)], 1.5)),
        ],
    },
    "ic_underline_cancel": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(6, 3), (6, 10), (8, 13.5), (11, 14.5), (14, 13.5), (16, 10), (16, 3)], 2)),
            ("add", stroke([(4, 19), (18, 19)], 1.5)),
            ("cut", stroke([(3, 2), (19, 18)], 3.5)),
            ("add", stroke([(3, 2), (19, 18)], 1.5)),
        ],
    },
    "ic_annotation": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(5, 17), (15.5, 6.5)], 3)),
            ("add", stroke([(17, 5), (18, 4)], 3)),
            ("add", stroke([(3, 20), (19, 20)], 1.5)),
        ],
    },
    "ic_share": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(8, 9), (4.5, 9), (4.5, 19.5), (17.5, 19.5), (17.5, 9), (14, 9)], 1.5)),
            ("add", stroke([(11, 14), (11, 2.5)], 1.5)),
            ("add", stroke([(7.5, 6), (11, 2.5), (14.5, 6)], 1.5)),
        ],
    },
    "ic_copy": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(8, 3), (18.5, 3), (18.5, 15), (8, 15), (8, 3)], 1.5)),
            ("add", stroke([(4, 7), (4, 19.5), (14.5, 19.5), (14.5, 17.5)], 1.5)),
        ],
    },
    "ic_correction": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", ring(11, 11, 9, 1.5)),
            ("add", stroke([(11, 6), (11, 12)], 2)),
            ("add", disc(11, 15.5, 1.2)),
        ],
    },
    # The window inside the rim is where the magnifier shows the page.
    "ic_loupe": {
        "size": (119, 119),
        "color": (0x9A, 0x9A, 0x9A),
        "shapes": [("add", ring(59.5, 57.5, 58.25, 2.5))],
    },
}


def alpha_at(shapes, x, y):
    covered = False
    for kind, inside in shapes:
        if inside(x, y):
            covered = kind == "add"
    return covered


def render(icon, scale):
    width, height = icon["size"][0] * scale, icon["size"][1] * scale
    red, green, blue = icon["color"]
    rows = bytearray()
    for py in range(height):
        rows.append(0)  # no filter
        for px in range(width):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / scale
                    y = (py + (sy + 0.5) / SAMPLES) / scale
                    hits += alpha_at(icon["shapes"], x, y)
            rows += bytes((red, green, blue, round(hits * 255 / (SAMPLES * SAMPLES))))
    return png(width, height, bytes(rows))


def png(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_kit_icons.py BUNDLE_DIR")
    bundle = sys.argv[1]
    for name, icon in ICONS.items():
        for scale in SCALES:
            with open(os.path.join(bundle, "%s@%dx.png" % (name, scale)), "wb") as f:
                f.write(render(icon, scale))


if __name__ == "__main__":
    main()
