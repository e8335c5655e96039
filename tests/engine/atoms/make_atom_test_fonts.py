#!/usr/bin/python3
"""Writes the synthetic fonts of the atom-building tests into a directory.

usage: make_atom_test_fonts.py OUT_DIR

1000 units per em and fixed advances, so that at 20 pixels per em (20 pt,
72 dpi, scale 1) one unit is 0.02 pixel and every width of a test is exact.
Made with fontTools (Debian python3-fonttools).

  QorAtoms-Regular.ttf  the text face of the tests
  QorAtomsBare-Regular.ttf  the same without U+2005 and without any hyphen glyph

Advances (units, then pixels at 20 px):
  U+2005 230 (4.6 -> 5)     space 200 (4)       a-z 500 (10)    A 360 (7.2 -> 8)
  B-Z 600 (12)              digits 500 (10)     U+002D 300 (6)  U+2010 250 (5)
  . , : ; ( ) ! ? / ' " 250 (5)   @ 800 (16)      U+00A0 200 (4)  U+2014 U+2026 1000 (20)
  U+201C U+201D 400 (8)     U+3000-U+3002 U+300C U+300D U+FF09 U+FF0C 1000 (20)
  katakana U+30A2 U+30A4, ideographs U+4E2D U+6587 U+65E5 U+672C U+8A9E and U+20000 1000 (20)
  U+0301 0
Every glyph is a bar over 50-150 units, at the left of its advance, but that
of U+FF09, which stands in the middle (450-550), as faces that centre their
brackets draw it.
No glyph for U+00AD, line feed, carriage return or U+1F600.
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def advances():
    table = {0x2005: 230, 0x20: 200, 0x41: 360, 0x2D: 300, 0x2010: 250, 0x40: 800, 0xA0: 200,
             0x2014: 1000, 0x2026: 1000, 0x201C: 400, 0x201D: 400, 0x301: 0}
    for c in range(ord("a"), ord("z") + 1):
        table[c] = 500
    for c in range(ord("B"), ord("Z") + 1):
        table[c] = 600
    for c in range(ord("0"), ord("9") + 1):
        table[c] = 500
    for c in ".,:;()!?/'\"":
        table[ord(c)] = 250
    for c in (0x3000, 0x3001, 0x3002, 0x300C, 0x300D, 0xFF09, 0xFF0C, 0x30A2, 0x30A4, 0x4E2D, 0x6587, 0x65E5, 0x672C, 0x8A9E, 0x20000):
        table[c] = 1000
    return table


def box(left=50):
    pen = TTGlyphPen(None)
    pen.moveTo((left, 0))
    pen.lineTo((left, 700))
    pen.lineTo((left + 100, 700))
    pen.lineTo((left + 100, 0))
    pen.closePath()
    return pen.glyph()


CENTRED = {"uniFF09"}


def build(family, leave_out):
    table = {cp: adv for cp, adv in advances().items() if cp not in leave_out}
    names = {cp: "uni%04X" % cp if cp < 0x10000 else "u%05X" % cp for cp in table}
    order = [".notdef"] + [names[cp] for cp in sorted(table)]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({cp: names[cp] for cp in table})
    empty = TTGlyphPen(None).glyph()
    blank = ("uni0020", "uni2005", "uni00A0", "uni3000")
    fb.setupGlyf({name: empty if name in blank else box(450 if name in CENTRED else 50) for name in order})
    metrics = {".notdef": (500, 50)}
    for cp, adv in table.items():
        metrics[names[cp]] = (adv, 0 if names[cp] in blank else 450 if names[cp] in CENTRED else 50)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=800, descent=-200, lineGap=0)
    fb.setupNameTable({"familyName": family, "styleName": "Regular", "psName": f"{family}-Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200)
    fb.setupPost()
    return fb.font


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    build("QorAtoms", set()).save(os.path.join(out, "QorAtoms-Regular.ttf"))
    build("QorAtomsBare", {0x2005, 0x2D, 0x2010}).save(os.path.join(out, "QorAtomsBare-Regular.ttf"))


if __name__ == "__main__":
    main()
