#!/usr/bin/python3
"""Writes the font of the glyph-record tests.

usage: make_glyph_record_fonts.py QORTEST_REGULAR_TTF OUT_TTF

Takes QorTest-Regular.ttf of tests/fixtures/fonts/make_test_fonts.py and maps
two more code points to its glyphs: U+0391 to the glyph of A (advance 600),
so that two code points share a glyph, and U+2005 to the space (advance 250).
Made with fontTools (Debian python3-fonttools).
"""

import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    font = TTFont(sys.argv[1])
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[0x391] = "A"
            table.cmap[0x2005] = "space"
    font.save(sys.argv[2])


if __name__ == "__main__":
    main()
