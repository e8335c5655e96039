#!/usr/bin/python3
"""Draws the content page's image assets into the app bundle, at 2x and 3x:

  ic_image_default        40 x 32 pt  a picture frame with hills and a sun; only
                                      its alpha is used (filled with the theme's grey)
  ic_gallery_mask_day     8 x 24 pt   a tile fading from clear to the light page
  ic_gallery_mask_night   8 x 24 pt   the same to the dark page
  ic_annotation_mini      10 x 10 pt  a speech bubble; only its alpha is used
  ic_mullo                72 x 64 pt  the picture behind a pulled-down page

Usage: make_reader_page_assets.py BUNDLE_DIR
"""

import math
import os
import sys

from pngwrite import png

SAMPLES = 4


def sampled(scale, paint):
    """A pixel function averaging paint(px, py) -> (r, g, b, a) at points over 4x4 samples."""
    def pixel(x, y):
        total = [0.0, 0.0, 0.0, 0.0]
        for sy in range(SAMPLES):
            for sx in range(SAMPLES):
                r, g, b, a = paint((x + (sx + 0.5) / SAMPLES) / scale, (y + (sy + 0.5) / SAMPLES) / scale)
                total[0] += r * a
                total[1] += g * a
                total[2] += b * a
                total[3] += a
        n = SAMPLES * SAMPLES
        alpha = total[3] / n
        if alpha <= 0:
            return (0, 0, 0, 0)
        return tuple(round(min(255, c / total[3])) for c in total[:3]) + (round(alpha * 255),)
    return pixel


def in_round_rect(px, py, x, y, w, h, r):
    if not (x <= px <= x + w and y <= py <= y + h):
        return False
    cx = min(max(px, x + r), x + w - r)
    cy = min(max(py, y + r), y + h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 1)


def image_default(px, py):
    # A frame 2 pt wide with hills and a sun inside.
    if in_round_rect(px, py, 1, 1, 38, 30, 3) and not in_round_rect(px, py, 3.5, 3.5, 33, 25, 1.5):
        return WHITE
    if (px - 27) ** 2 + (py - 10) ** 2 <= 3.2 ** 2:
        return WHITE
    hill = 27 - 9 * math.exp(-((px - 13) / 6) ** 2) - 6 * math.exp(-((px - 26) / 5) ** 2)
    if 3.5 <= px <= 36.5 and hill <= py <= 28.5:
        return WHITE
    return CLEAR


def gallery_mask(colour):
    def paint(px, py):
        # Clear at the top, the page's colour at the bottom edge.
        return colour + ((py / 24) ** 1.5,)
    return paint


def annotation_mini(px, py):
    bubble = in_round_rect(px, py, 0.5, 0.5, 9, 7, 2)
    tail = 2 <= px <= 5 and 7 <= py <= 9.5 and px - 2 >= (py - 7) * 1.2
    lines = any(abs(py - ly) <= 0.5 and 2.5 <= px <= lx for ly, lx in ((3, 7.5), (5, 6)))
    return WHITE if (bubble or tail) and not lines else CLEAR


def mullo(px, py):
    # A round blue reader with a book, on its own.
    body = ((px - 36) / 26) ** 2 + ((py - 36) / 24) ** 2 <= 1
    ear_l = (px - 18) ** 2 + (py - 14) ** 2 <= 7 ** 2
    ear_r = (px - 54) ** 2 + (py - 14) ** 2 <= 7 ** 2
    book = 22 <= px <= 50 and 42 <= py <= 56 and abs(px - 36) >= 0.8
    eye = any((px - ex) ** 2 + (py - 30) ** 2 <= 3.2 ** 2 for ex in (27, 45))
    shine = any((px - ex) ** 2 + (py - 29) ** 2 <= 1.1 ** 2 for ex in (28, 46))
    if shine:
        return (255, 255, 255, 1)
    if eye:
        return (51, 51, 51, 1)
    if book:
        return (250, 246, 236, 1)
    if ear_l or ear_r:
        return (102, 179, 156, 1)
    if body:
        return (119, 164, 179, 1)
    return CLEAR


ASSETS = [
    ("ic_image_default", 40, 32, image_default),
    ("ic_gallery_mask_day", 8, 24, gallery_mask((248, 249, 249))),
    ("ic_gallery_mask_night", 8, 24, gallery_mask((34, 34, 34))),
    ("ic_annotation_mini", 10, 10, annotation_mini),
    ("ic_mullo", 72, 64, mullo),
]


def main(bundle):
    for name, width, height, paint in ASSETS:
        for scale in (2, 3):
            with open(os.path.join(bundle, "%s@%dx.png" % (name, scale)), "wb") as f:
                f.write(png(width * scale, height * scale, sampled(scale, paint)))


if __name__ == "__main__":
    main(sys.argv[1])
