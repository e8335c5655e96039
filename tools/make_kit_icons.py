#!/usr/bin/python3
"""Draws the kit's icon assets into the app bundle at @2x and @3x: each one
colour, its shape in the alpha channel, so that views may show it as it is or
tint it as a template.

  ic_checked    22 x 22  a blue disc with a check mark cut out
  ic_unchecked  22 x 22  a grey ring
  ic_close      16 x 16  a cross of two round-capped strokes
  ic_back       12 x 20  a chevron pointing left
  ic_next        8 x 14  a chevron pointing right, the category picker's
                "whole category" row
  ic_expand     10 x 6   a chevron pointing down, a works list's filter
                buttons (turned half round while their panel is open)
  ic_previous    8 x 14  a chevron pointing left, the annotation card's paging
  ic_nav        22 x 22  three bars, the tab bar's fold button
  ic_nav_close  22 x 22  a cross, the fold button while unfolded
  ic_checkmark_tiny 12 x 10  a small check mark
  ic_close_s    10 x 10  a small cross, for alert bars
  ic_happy      24 x 24  a smiling face in a ring
  ic_sad        24 x 24  a frowning face in a ring
  ic_wagtail    24 x 24  a wagtail, the spinner's centre
  ic_hvkcoin    14 x 14  the credit coin: a disc with a ring and a bar cut out
  ic_hvkcoin_s  11 x 11  the same coin for small text
  ic_writing    14 x 14  a pencil over a line
  ic_purchase   16 x 16  a shopping bag
  ic_subscription 16 x 16  a bookmark ribbon with a plus
  ic_refresh    16 x 16  an open circular arrow
  ic_gift_wagtail 96 x 64  a wagtail carrying a letter
  ic_mullo_scratch_book_day / _night  96 x 72  an open, scratched book (day
                and night colours)
  ic_underline, ic_underline_cancel, ic_annotation, ic_share, ic_copy,
  ic_correction  22 x 22  the selection menu's white item masks
  ic_loupe     119 x 119  the magnifier's frame, a rim around a round window
                          centred at (59.5, 57.5), radius 57, left clear
  ic_reading    16 x 16  an open book, for the local shelf
  ic_trash      22 x 22  a waste bin with a lid, for removing from the shelf
  ic_store, ic_mine, ic_cart  22 x 22  the root's tab items: a shopping bag, a
                person, a cart
  launch-logo   80 x 80  the welcome screen's logo, an open book in a ring
  ic_logo_about 72 x 72  the about screen's logo, the book cut out of a square
  ic_manage     22 x 22  the notification list's manage button, checked lines
  ic_checkmark  16 x 14  a check mark for the "Mark all as read" button
  launch-bg    320 x 480  the welcome backdrop's hills and clouds, written into
                LXSlicedLaunchImages.bundle (an entry's "dir"), also at 1x for
                the first tablets (its "scales"); "samples" sets an entry's
                samples per pixel side, "clear_above" the points left clear
                at the top
  ic_mullo_scratch_wifi_day    72 x 60  the mascot scratching its head under
  ic_mullo_scratch_wifi_night  72 x 60  a signal it lost, light and dark page
  ic_sun_s      14 x 14  a small sun, the dim end of the brightness slider
  ic_sun_l      22 x 22  a large sun, its bright end
  ic_checkmark_s 14 x 11  the check mark inside the settings panel's badge
  ic_chapter    20 x 20  a list of three lines with bullets, the contents
  ic_rating     20 x 20  a speech bubble, the comments
  ic_note       20 x 20  a sheet with a folded corner and two lines
  share_wechat_gift, share_wechat_gift_pack  100 x 100  the WeChat cards'
                thumbnails of a gift and a gift pack: a gift box cut out of a
                red square, the pack's with a second box behind
  ic_setting    20 x 20  three sliders, the settings
  ic_slide      16 x 16  a finger's path pulling upwards, the drag hint
  ic_search     20 x 20  a magnifying glass, for title bars
  ic_search_s   14 x 14  the same glass for search fields, a template the
                bar tints
  ic_category   20 x 20  four rounded squares, a grid of categories
  cover_default_80  80 x 120  the shelf's placeholder cover: a pale sheet with
                an open book cut out
  cover_default_50  50 x 75  the same sheet for the cart's small covers
  ic_gift_box   44 x 52  an open gift box with its lid raised and a bow, the
                gift post-to preview, where a cover stands in it
  ic_sample     22 x 22  the sample edition's corner: a red triangle with a
                white bar cut across it
  ic_shelf_bubble 120 x 90  the empty shelf's speech bubble with three dots
  ic_pause      36 x 36  a green disc with two bars cut out, a paused download
  ic_download   22 x 22  an arrow down onto a tray, batch download
  ic_cover_view 22 x 22  four book covers in a grid, the cover view
  ic_list_view  22 x 22  three rows of a cover and a line, the list view
  ic_download_fail 36 x 36  a red disc with an exclamation mark cut out
  ic_halvik_broadcast, ic_sina_weibo, ic_wechat_moments, ic_wechat  30 x 30
                the share sheet's networks, each a disc of its own colour
                with its mark cut out: broadcast waves, an eye, a shutter of
                six blades, two speech bubbles
  ic_link       30 x 30  two chain links, a template the sheet tints
  ic_halvik_broadcast_s, ic_sina_weibo_s, ic_wechat_s  20 x 20  the same
                networks for the sharing bar's toggles
  ic_public     20 x 20  a globe, the sharing bar's public switch
  ic_private    20 x 20  a padlock, its private state
  ic_clear       8 x 8   a small cross, drawn over the clear button's disc
  ic_show_password 22 x 14  an open eye, the password field's reveal toggle
  ic_password_manager 18 x 18  a key, the password field's manager button
  ic_bookmark_s, ic_bookmarks_s  14 x 14  a bookmark ribbon: a note cell's
                progress icon and the notes screen's first tab
  ic_underline_s 14 x 14  a letter over a line, the underlines
  ic_annotation_s 14 x 14  a pencil over a line, the annotations
  ic_private_s  12 x 12  a small padlock, a note that is not public
  ic_add_attachment 24 x 24  a plus, the compose strip's add button
  ic_horn       14 x 14  a loudspeaker horn, the thread list's new-reply line
  ic_feedback_new 22 x 22  a speech bubble with a plus, the new-feedback button
  ic_reply      20 x 20  a bent arrow pointing back, the reply button
  ic_anonymous  40 x 40  a masked face in a disc, the avatar of anonymous authors
  ic_camera     22 x 22  a camera body with a round lens, the avatar's edit button
  ic_edit       22 x 22  a pencil over a line, the nickname's edit button
  ic_halvik     36 x 36  the wagtail, a template, the sign-in prompt's logo
  ic_book      320 x 96  a row of standing and leaning books on a shelf, the
                sign-in prompt's illustration

An icon is a size in points, a colour and a list of shapes in point
coordinates (y down); a shape adds coverage, a shape marked "cut" removes it.
Add an icon by adding an entry to ICONS. The output is deterministic: a test
draws the icons again and compares them with the committed files.

Usage: make_kit_icons.py BUNDLE_DIR
"""

import math
import multiprocessing
import os
import sys

from pngwrite import png_from_rows

SCALES = (2, 3)
SAMPLES = 5  # per pixel side


def bounded(inside, left, top, right, bottom):
    """Gives a shape the box outside which it covers nothing, a hair wider so
    that rounding never turns away a sample the shape would take: a pixel
    whose samples all lie outside it need not ask the shape at all."""
    inside.bounds = (left - 1e-6, top - 1e-6, right + 1e-6, bottom + 1e-6)
    return inside


def disc(cx, cy, radius):
    return bounded(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius,
                   cx - radius, cy - radius, cx + radius, cy + radius)


def ring(cx, cy, radius, width):
    inner, outer = radius - width / 2, radius + width / 2
    return bounded(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer,
                   cx - outer, cy - outer, cx + outer, cy + outer)


def stroke(points, width):
    """Round-capped, round-joined line through the points."""
    segments = list(zip(points, points[1:]))
    half = width / 2
    # Most samples lie far from a stroke: its box turns them away cheaply.
    left, right = min(p[0] for p in points) - half, max(p[0] for p in points) + half
    top, bottom = min(p[1] for p in points) - half, max(p[1] for p in points) + half

    def inside(x, y):
        if x < left or x > right or y < top or y > bottom:
            return False
        for (ax, ay), (bx, by) in segments:
            dx, dy = bx - ax, by - ay
            t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
            t = min(1.0, max(0.0, t))
            px, py = ax + t * dx, ay + t * dy
            if (x - px) ** 2 + (y - py) ** 2 <= half * half:
                return True
        return False

    return bounded(inside, left, top, right, bottom)


def box(left, top, right, bottom):
    return bounded(lambda x, y: left <= x <= right and top <= y <= bottom, left, top, right, bottom)


def ellipse(cx, cy, rx, ry, angle=0.0):
    """Filled ellipse turned by `angle` radians."""
    cos, sin = math.cos(angle), math.sin(angle)
    reach = max(rx, ry)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        if abs(dx) > reach or abs(dy) > reach:
            return False
        u, v = dx * cos + dy * sin, -dx * sin + dy * cos
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1

    return bounded(inside, cx - reach, cy - reach, cx + reach, cy + reach)


def polygon(points):
    """Filled polygon, even-odd."""
    left, right = min(p[0] for p in points), max(p[0] for p in points)
    top, bottom = min(p[1] for p in points), max(p[1] for p in points)

    def inside(x, y):
        if x < left or x > right or y < top or y > bottom:
            return False
        result = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                result = not result
        return result

    return bounded(inside, left, top, right, bottom)


def arc(cx, cy, radius, start, end, steps=16):
    """Points along a circle from `start` to `end` degrees (y down)."""
    return [
        (cx + radius * math.cos(math.radians(start + (end - start) * i / steps)),
         cy + radius * math.sin(math.radians(start + (end - start) * i / steps)))
        for i in range(steps + 1)
    ]


MASCOT_SHAPES = [
    ("add", stroke(arc(56, 22, 16, 225, 315), 2.2)),
    ("add", stroke(arc(56, 22, 10.5, 225, 315), 2.2)),
    ("add", stroke(arc(56, 22, 5, 225, 315), 2.2)),
    ("add", disc(56, 22, 1.8)),
    ("add", ellipse(26, 60, 19, 9)),
    ("add", disc(26, 36, 16)),
    ("add", polygon([(11, 31), (13, 13), (24, 21)])),
    ("add", polygon([(41, 31), (39, 13), (28, 21)])),
    ("cut", stroke(arc(19.5, 34, 3, 200, 340), 1.4)),
    ("cut", stroke(arc(32.5, 34, 3, 200, 340), 1.4)),
    ("cut", stroke(arc(26, 46, 3, 235, 305), 1.4)),
    ("cut", stroke([(44, 60), (47, 46), (42, 31)], 7.5)),
    ("add", stroke([(44, 60), (47, 46), (42, 31)], 5)),
    ("add", disc(42, 29.5, 3.8)),
]


def mascot(color):
    """The mascot at a loss under a wifi signal, for pages that did not load."""
    return {"size": (72, 60), "color": color, "shapes": MASCOT_SHAPES}


def face(mouth):
    """A 24-point face in a ring, its mouth a line through the points."""
    return {
        "size": (24, 24),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", ring(12, 12, 10.75, 1.5)),
            ("add", disc(8.5, 9.5, 1.5)),
            ("add", disc(15.5, 9.5, 1.5)),
            ("add", stroke(mouth, 1.5)),
        ],
    }


def coin(size):
    c = size / 2
    return [
        ("add", disc(c, c, c)),
        ("cut", ring(c, c, size * 0.32, size * 0.09)),
        ("cut", box(c - size * 0.05, size * 0.3, c + size * 0.05, size * 0.7)),
    ]


def sun(size, core, ray):
    """A disc with eight short rays around it."""
    c = size / 2
    shapes = [("add", disc(c, c, core))]
    for i in range(8):
        angle = math.radians(45 * i)
        inner, outer = core + ray * 0.45, c - ray * 0.35
        shapes.append(("add", stroke([(c + inner * math.cos(angle), c + inner * math.sin(angle)),
                                      (c + outer * math.cos(angle), c + outer * math.sin(angle))], ray)))
    return {"size": (size, size), "color": (0, 0, 0), "shapes": shapes}


def book(color):
    return {
        "size": (96, 72),
        "color": color,
        "shapes": [
            ("add", polygon([(6, 14), (46, 8), (48, 62), (6, 66)])),
            ("add", polygon([(50, 8), (90, 14), (90, 66), (48, 62)])),
            ("cut", stroke([(14, 24), (38, 21)], 2)),
            ("cut", stroke([(14, 34), (38, 31)], 2)),
            ("cut", stroke([(58, 21), (82, 24)], 2)),
            ("cut", stroke([(56, 38), (70, 28), (66, 46), (82, 36)], 2.5)),
        ],
    }


def network(kind, size):
    """A network's mark on a disc filling `size` points, drawn at 30 and scaled."""
    k = size / 30.0

    def at(points):
        return [(x * k, y * k) for x, y in points]

    c = 15 * k
    shapes = [("add", disc(c, c, 15 * k))]
    if kind == "halvik":
        shapes += [
            ("cut", disc(c, c, 3 * k)),
            ("cut", stroke(at(arc(15, 15, 7, -50, 50)), 2 * k)),
            ("cut", stroke(at(arc(15, 15, 7, 130, 230)), 2 * k)),
            ("cut", stroke(at(arc(15, 15, 11, -45, 45)), 2 * k)),
            ("cut", stroke(at(arc(15, 15, 11, 135, 225)), 2 * k)),
        ]
    elif kind == "weibo":
        shapes += [
            ("cut", ellipse(c, 16 * k, 9 * k, 6 * k)),
            ("add", disc(13.5 * k, 16.5 * k, 3.2 * k)),
            ("cut", disc(12.6 * k, 15.8 * k, 1.1 * k)),
            ("cut", stroke(at(arc(20, 10, 4, -100, 10)), 1.6 * k)),
        ]
    elif kind == "moments":
        for i in range(6):
            angle = math.radians(60 * i)
            ax, ay = 15 + 9 * math.cos(angle), 15 + 9 * math.sin(angle)
            bx, by = 15 + 4 * math.cos(angle + 2.2), 15 + 4 * math.sin(angle + 2.2)
            shapes.append(("cut", stroke(at([(ax, ay), (bx, by)]), 2.2 * k)))
    elif kind == "wechat":
        shapes += [
            ("cut", ellipse(12.5 * k, 13 * k, 7.5 * k, 6 * k)),
            ("cut", polygon(at([(8, 17), (7, 21.5), (11.5, 18.5)]))),
            ("add", ellipse(12.5 * k, 13 * k, 5.9 * k, 4.4 * k)),
            ("cut", ellipse(19 * k, 18.5 * k, 6.5 * k, 5.2 * k)),
            ("cut", polygon(at([(22.5, 21.5), (24, 25), (20, 23)]))),
            ("cut", disc(10.2 * k, 12 * k, 1 * k)),
            ("cut", disc(14.8 * k, 12 * k, 1 * k)),
        ]
    return shapes


def chain_link():
    return [
        ("add", stroke([(8, 17), (13, 12)], 7)),
        ("cut", stroke([(8, 17), (13, 12)], 3)),
        ("add", stroke([(17, 18), (22, 13)], 7)),
        ("cut", stroke([(17, 18), (22, 13)], 3)),
        ("add", stroke([(11.5, 18.5), (18.5, 11.5)], 2)),
    ]


# A bookmark ribbon with a notch cut into its foot.
BOOKMARK_RIBBON_S = [
    ("add", polygon([(3.5, 1.5), (10.5, 1.5), (10.5, 12.5), (7, 9.5), (3.5, 12.5)])),
]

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
    "ic_previous": {
        "size": (8, 14),
        "color": (0x33, 0x33, 0x33),
        "shapes": [("add", stroke([(6.25, 1.75), (1.5, 7), (6.25, 12.25)], 1.5))],
    },
    "ic_back": {
        "size": (12, 20),
        "color": (0x33, 0x33, 0x33),
        "shapes": [("add", stroke([(10, 2), (2, 10), (10, 18)], 2.5))],
    },
    "ic_next": {
        "size": (8, 14),
        "color": (0x33, 0x33, 0x33),
        "shapes": [("add", stroke([(1.75, 1.75), (6.5, 7), (1.75, 12.25)], 1.5))],
    },
    "ic_expand": {
        "size": (10, 6),
        "color": (0x33, 0x33, 0x33),
        "shapes": [("add", stroke([(1.25, 1.25), (5, 4.75), (8.75, 1.25)], 1.25))],
    },
    "ic_nav": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(4, 6), (18, 6)], 2)),
            ("add", stroke([(4, 11), (18, 11)], 2)),
            ("add", stroke([(4, 16), (18, 16)], 2)),
        ],
    },
    "ic_nav_close": {
        "size": (22, 22),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(5, 5), (17, 17)], 2)),
            ("add", stroke([(17, 5), (5, 17)], 2)),
        ],
    },
    "ic_checkmark_tiny": {
        "size": (12, 10),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [("add", stroke([(1.75, 5.25), (4.6, 8), (10.25, 2)], 1.5))],
    },
    "ic_close_s": {
        "size": (10, 10),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(1.5, 1.5), (8.5, 8.5)], 1.5)),
            ("add", stroke([(8.5, 1.5), (1.5, 8.5)], 1.5)),
        ],
    },
    "ic_happy": face(arc(12, 12.5, 5, 30, 150)),
    "ic_sad": face(arc(12, 21, 5, 235, 305)),
    "ic_wagtail": {
        "size": (24, 24),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", ellipse(11, 13, 6, 3.6, math.radians(-12))),
            ("add", disc(16.6, 9.4, 2.8)),
            ("add", polygon([(18.8, 8.4), (22.6, 9.4), (18.8, 10.6)])),
            ("add", stroke([(6, 14.5), (1.5, 17.5)], 2)),
            ("add", stroke([(10, 16.4), (9.4, 20.5)], 0.8)),
            ("add", stroke([(12.4, 16.2), (12.8, 20.5)], 0.8)),
            ("cut", disc(17.3, 8.8, 0.7)),
            ("cut", stroke([(8.5, 12), (13, 13.5)], 0.8)),
        ],
    },
    "ic_hvkcoin": {"size": (14, 14), "color": (0, 0, 0), "shapes": coin(14)},
    "ic_hvkcoin_s": {"size": (11, 11), "color": (0, 0, 0), "shapes": coin(11)},
    "ic_writing": {
        "size": (14, 14),
        "color": (0, 0, 0),
        "shapes": [
            ("add", stroke([(3, 10), (10.5, 2.5)], 2.6)),
            ("add", box(1, 12.5, 13, 13.5)),
        ],
    },
    "ic_purchase": {
        "size": (16, 16),
        "color": (0, 0, 0),
        "shapes": [
            ("add", ring(8, 5.5, 3, 1.4)),
            ("cut", box(0, 5.5, 16, 16)),
            ("add", polygon([(2.5, 5.5), (13.5, 5.5), (14.5, 15), (1.5, 15)])),
        ],
    },
    "ic_subscription": {
        "size": (16, 16),
        "color": (0, 0, 0),
        "shapes": [
            ("add", polygon([(3, 1), (13, 1), (13, 15), (8, 11), (3, 15)])),
            ("cut", box(7.3, 3, 8.7, 9)),
            ("cut", box(5, 5.3, 11, 6.7)),
        ],
    },
    "ic_refresh": {
        "size": (16, 16),
        "color": (0, 0, 0),
        "shapes": [
            ("add", ring(8, 8.5, 5.5, 1.6)),
            ("cut", polygon([(8, 8.5), (16, 0), (16, 6)])),
            ("add", polygon([(10.5, 0.5), (15, 4.5), (9.5, 6.5)])),
        ],
    },
    "ic_gift_wagtail": {
        "size": (96, 64),
        "color": (0x80, 0x80, 0x80),
        "shapes": [
            ("add", disc(40, 34, 14)),
            ("add", disc(58, 22, 8)),
            ("add", polygon([(64, 20), (74, 23), (64, 25)])),
            ("add", stroke([(28, 40), (6, 52)], 5)),
            ("cut", disc(60, 20, 1.6)),
            ("add", polygon([(70, 28), (92, 28), (92, 44), (70, 44)])),
            ("cut", stroke([(71, 29), (81, 37), (91, 29)], 1.2)),
            ("add", stroke([(38, 48), (36, 60)], 1.5)),
            ("add", stroke([(44, 48), (46, 60)], 1.5)),
        ],
    },
    "ic_mullo_scratch_book_day": book((0x99, 0x99, 0x99)),
    "ic_mullo_scratch_book_night": book((0x55, 0x55, 0x55)),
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
    "ic_trash": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(3.5, 5.5), (18.5, 5.5)], 1.6)),
            ("add", stroke([(8.5, 5.5), (8.5, 3), (13.5, 3), (13.5, 5.5)], 1.4)),
            ("add", polygon([(5, 7.5), (17, 7.5), (16, 20), (6, 20)])),
            ("cut", polygon([(6.7, 9), (15.3, 9), (14.5, 18.5), (7.5, 18.5)])),
            ("add", stroke([(9.3, 10.5), (9.5, 17)], 1.2)),
            ("add", stroke([(12.7, 10.5), (12.5, 17)], 1.2)),
        ],
    },
    "ic_reading": {
        "size": (16, 16),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", polygon([(1, 3.5), (7.3, 4.8), (7.3, 14), (1, 12.7)])),
            ("add", polygon([(8.7, 4.8), (15, 3.5), (15, 12.7), (8.7, 14)])),
        ],
    },
    "ic_store": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", polygon([(4, 8), (18, 8), (19.5, 20), (2.5, 20)])),
            ("add", stroke(arc(11, 8.5, 4, 180, 360), 1.8)),
            ("cut", stroke(arc(11, 12, 3, 20, 160), 1.5)),
        ],
    },
    "ic_mine": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", disc(11, 7, 4.5)),
            ("add", ellipse(11, 21.5, 8.5, 7.5)),
            ("cut", ellipse(11, 13, 6, 1.4)),
        ],
    },
    "ic_cart": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(1.5, 3.5), (4.5, 3.5), (7, 14.5), (18, 14.5)], 1.8)),
            ("add", polygon([(5.5, 6), (20.5, 6), (18.5, 12.5), (6.8, 12.5)])),
            ("add", disc(8.5, 18.5, 1.9)),
            ("add", disc(16.5, 18.5, 1.9)),
        ],
    },
    # The welcome screen's logo: an open book in a ring, white over the backdrop.
    "launch-logo": {
        "size": (80, 80),
        "color": (0xFF, 0xFF, 0xFF),
        "samples": 3,
        "shapes": [
            ("add", ring(40, 40, 37, 3)),
            ("add", polygon([(17, 27), (38, 31), (38, 59), (17, 55)])),
            ("add", polygon([(42, 31), (63, 27), (63, 55), (42, 59)])),
        ],
    },
    # The about screen's logo: the launch logo's open book cut out of a blue
    # square (the screen rounds its corners).
    "ic_logo_about": {
        "size": (72, 72),
        "color": (0x77, 0xA4, 0xB3),
        "samples": 3,
        "shapes": [
            ("add", box(0, 0, 72, 72)),
            ("cut", polygon([(15, 24), (34, 28), (34, 54), (15, 50)])),
            ("cut", polygon([(38, 28), (57, 24), (57, 50), (38, 54)])),
        ],
    },
    # The notification list's manage button: three lines with checks.
    "ic_manage": {
        "size": (22, 22),
        "color": (0x77, 0xA4, 0xB3),
        "shapes": [
            ("add", stroke([(2, 5.5), (4, 7.5), (7, 3.5)], 1.6)),
            ("add", stroke([(10, 5.5), (20, 5.5)], 1.6)),
            ("add", stroke([(2, 12.5), (4, 14.5), (7, 10.5)], 1.6)),
            ("add", stroke([(10, 12.5), (20, 12.5)], 1.6)),
            ("add", stroke([(10, 19), (20, 19)], 1.6)),
        ],
    },
    # "Mark all as read": a check mark for the primary button.
    "ic_checkmark": {
        "size": (16, 14),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [("add", stroke([(2, 7.5), (6, 11.5), (14, 2.5)], 2))],
    },
    # The welcome screen's backdrop: hills and two clouds, lighter than the
    # screen's colour; large, so sampled once a pixel.
    "launch-bg": {
        "size": (320, 480),
        "color": (0xB4, 0xCD, 0xD5),
        "samples": 1,
        "dir": "LXSlicedLaunchImages.bundle",
        "scales": (1, 2, 3),
        "clear_above": 280,
        "shapes": [
            ("add", ellipse(60, 490, 150, 90)),
            ("add", ellipse(270, 505, 160, 115)),
            ("add", ellipse(165, 550, 260, 120)),
            ("add", ellipse(62, 318, 34, 8)),
            ("add", ellipse(252, 296, 44, 10)),
        ],
    },
    "ic_mullo_scratch_wifi_day": mascot((0xBB, 0xBB, 0xBB)),
    "ic_mullo_scratch_wifi_night": mascot((0x66, 0x66, 0x66)),
    "ic_sun_s": sun(14, 3, 1.3),
    "ic_sun_l": sun(22, 5, 1.8),
    "ic_checkmark_s": {
        "size": (14, 11),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [("add", stroke([(2, 5.75), (5.4, 9), (12, 2)], 2))],
    },
    # The reader control center's toolbar masks and the drag hint.
    "ic_chapter": {
        "size": (20, 20),
        "color": (0, 0, 0),
        "shapes": [
            ("add", disc(3.5, 5, 1.5)),
            ("add", disc(3.5, 10, 1.5)),
            ("add", disc(3.5, 15, 1.5)),
            ("add", stroke([(7.5, 5), (17.5, 5)], 1.6)),
            ("add", stroke([(7.5, 10), (17.5, 10)], 1.6)),
            ("add", stroke([(7.5, 15), (17.5, 15)], 1.6)),
        ],
    },
    "ic_rating": {
        "size": (20, 20),
        "color": (0, 0, 0),
        "shapes": [
            ("add", stroke([(3, 3), (17, 3), (17, 13), (9, 13), (5, 17), (5, 13), (3, 13), (3, 3)], 1.6)),
            ("add", disc(7, 8, 1.1)),
            ("add", disc(10, 8, 1.1)),
            ("add", disc(13, 8, 1.1)),
        ],
    },
    "ic_note": {
        "size": (20, 20),
        "color": (0, 0, 0),
        "shapes": [
            ("add", stroke([(4, 2), (12, 2), (16, 6), (16, 18), (4, 18), (4, 2)], 1.6)),
            ("add", stroke([(12, 2), (12, 6), (16, 6)], 1.4)),
            ("add", stroke([(7, 10), (13, 10)], 1.4)),
            ("add", stroke([(7, 14), (13, 14)], 1.4)),
        ],
    },
    "ic_setting": {
        "size": (20, 20),
        "color": (0, 0, 0),
        "shapes": [
            ("add", stroke([(3, 5), (17, 5)], 1.4)),
            ("add", stroke([(3, 10), (17, 10)], 1.4)),
            ("add", stroke([(3, 15), (17, 15)], 1.4)),
            ("add", disc(7, 5, 2.2)),
            ("add", disc(13, 10, 2.2)),
            ("add", disc(9, 15, 2.2)),
        ],
    },
    "ic_slide": {
        "size": (16, 16),
        "color": (0xA6, 0xA6, 0xA6),
        "shapes": [
            ("add", stroke([(8, 14.5), (8, 3)], 1.5)),
            ("add", stroke([(4.5, 6.5), (8, 3), (11.5, 6.5)], 1.5)),
            ("add", disc(8, 14, 1.8)),
        ],
    },
    "ic_search": {
        "size": (20, 20),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", ring(8.5, 8.5, 6, 2)),
            ("add", stroke([(13, 13), (18, 18)], 2.5)),
        ],
    },
    "ic_search_s": {
        "size": (14, 14),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", ring(6, 6, 4.5, 1.4)),
            ("add", stroke([(9.3, 9.3), (12.6, 12.6)], 1.6)),
        ],
    },
    "ic_category": {
        "size": (20, 20),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(4, 4), (7.5, 4), (7.5, 7.5), (4, 7.5), (4, 4)], 2)),
            ("add", stroke([(12.5, 4), (16, 4), (16, 7.5), (12.5, 7.5), (12.5, 4)], 2)),
            ("add", stroke([(4, 12.5), (7.5, 12.5), (7.5, 16), (4, 16), (4, 12.5)], 2)),
            ("add", stroke([(12.5, 12.5), (16, 12.5), (16, 16), (12.5, 16), (12.5, 12.5)], 2)),
        ],
    },
    # The shelf's placeholder cover, as tall as a cover is wide times 1.5.
    # The sign-in prompt's logo: the wagtail of ic_wagtail at one and a half times.
    "ic_halvik": {
        "size": (36, 36),
        "color": (0x33, 0x33, 0x33),
        "samples": 3,
        "shapes": [
            ("add", ellipse(16.5, 19.5, 9, 5.4, math.radians(-12))),
            ("add", disc(24.9, 14.1, 4.2)),
            ("add", polygon([(28.2, 12.6), (33.9, 14.1), (28.2, 15.9)])),
            ("add", stroke([(9, 21.75), (2.25, 26.25)], 3)),
            ("add", stroke([(15, 24.6), (14.1, 30.75)], 1.2)),
            ("add", stroke([(18.6, 24.3), (19.2, 30.75)], 1.2)),
            ("cut", disc(25.95, 13.2, 1.05)),
            ("cut", stroke([(12.75, 18), (19.5, 20.25)], 1.2)),
        ],
    },
    "ic_book": {
        "size": (320, 96),
        "color": (0xBF, 0xD3, 0xDA),
        "samples": 2,
        "shapes": [
            ("add", box(8, 32, 26, 84)),
            ("cut", box(11, 40, 23, 42)),
            ("add", box(28, 24, 42, 84)),
            ("cut", box(31, 32, 39, 34)),
            ("add", box(44, 38, 64, 84)),
            ("cut", box(47, 46, 61, 48)),
            ("add", box(66, 20, 82, 84)),
            ("cut", box(69, 28, 79, 30)),
            ("add", box(84, 44, 108, 84)),
            ("cut", box(87, 52, 105, 54)),
            ("add", box(110, 28, 124, 84)),
            ("cut", box(113, 36, 121, 38)),
            ("add", box(126, 14, 144, 84)),
            ("cut", box(129, 22, 141, 24)),
            ("add", box(146, 34, 166, 84)),
            ("cut", box(149, 42, 163, 44)),
            ("add", box(168, 22, 182, 84)),
            ("cut", box(171, 30, 179, 32)),
            ("add", box(184, 40, 210, 84)),
            ("cut", box(187, 48, 207, 50)),
            ("add", box(212, 26, 228, 84)),
            ("cut", box(215, 34, 225, 36)),
            ("add", box(230, 18, 248, 84)),
            ("cut", box(233, 26, 245, 28)),
            ("add", box(250, 36, 272, 84)),
            ("cut", box(253, 44, 269, 46)),
            ("add", box(274, 24, 288, 84)),
            ("cut", box(277, 32, 285, 34)),
            ("add", box(290, 32, 312, 84)),
            ("cut", box(293, 40, 309, 42)),
            ("add", box(0, 84, 320, 96)),
        ],
    },
    "cover_default_80": {
        "size": (80, 120),
        "color": (0xE4, 0xE6, 0xE6),
        "shapes": [
            ("add", box(0, 0, 80, 120)),
            ("cut", polygon([(20, 48), (38, 52), (38, 76), (20, 72)])),
            ("cut", polygon([(42, 52), (60, 48), (60, 72), (42, 76)])),
        ],
    },
    "cover_default_50": {
        "size": (50, 75),
        "color": (0xE4, 0xE6, 0xE6),
        "shapes": [
            ("add", box(0, 0, 50, 75)),
            ("cut", polygon([(12.5, 30), (23.75, 32.5), (23.75, 47.5), (12.5, 45)])),
            ("cut", polygon([(26.25, 32.5), (37.5, 30), (37.5, 45), (26.25, 47.5)])),
        ],
    },
    "ic_gift_box": {
        "size": (44, 52),
        "color": (0xE8, 0x5D, 0x5D),
        "shapes": [
            ("add", ring(16, 6, 4.5, 2)),
            ("add", ring(28, 6, 4.5, 2)),
            ("add", box(2, 10, 42, 17)),
            ("add", box(4, 20, 40, 52)),
            ("cut", box(7, 23, 37, 49)),
        ],
    },
    "ic_sample": {
        "size": (22, 22),
        "color": (0xFA, 0x59, 0x5F),
        "shapes": [
            ("add", polygon([(0, 0), (22, 0), (22, 22)])),
            ("cut", stroke([(9, 2), (20, 13)], 1.6)),
        ],
    },
    "ic_shelf_bubble": {
        "size": (120, 90),
        "color": (0xDD, 0xDD, 0xDD),
        "shapes": [
            ("add", ellipse(60, 40, 56, 36)),
            ("add", polygon([(30, 62), (48, 72), (22, 88)])),
            ("cut", disc(38, 40, 6)),
            ("cut", disc(60, 40, 6)),
            ("cut", disc(82, 40, 6)),
        ],
    },
    "ic_download": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(11, 2.5), (11, 14)], 1.8)),
            ("add", stroke([(6.5, 9.5), (11, 14), (15.5, 9.5)], 1.8)),
            ("add", stroke([(3, 14.5), (3, 19), (19, 19), (19, 14.5)], 1.8)),
        ],
    },
    "ic_cover_view": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", box(3, 2.5, 10, 10)),
            ("add", box(12, 2.5, 19, 10)),
            ("add", box(3, 12, 10, 19.5)),
            ("add", box(12, 12, 19, 19.5)),
        ],
    },
    "ic_list_view": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", box(2.5, 3, 6.5, 7)),
            ("add", box(2.5, 9, 6.5, 13)),
            ("add", box(2.5, 15, 6.5, 19)),
            ("add", stroke([(9, 5), (19.5, 5)], 1.6)),
            ("add", stroke([(9, 11), (19.5, 11)], 1.6)),
            ("add", stroke([(9, 17), (19.5, 17)], 1.6)),
        ],
    },
    "ic_pause": {
        "size": (36, 36),
        "color": (0x70, 0xD4, 0xB9),
        "shapes": [
            ("add", disc(18, 18, 17)),
            ("cut", box(12, 10, 16, 26)),
            ("cut", box(20, 10, 24, 26)),
        ],
    },
    "ic_download_fail": {
        "size": (36, 36),
        "color": (0xFA, 0x59, 0x5F),
        "shapes": [
            ("add", disc(18, 18, 17)),
            ("cut", stroke([(18, 9), (18, 20)], 3.5)),
            ("cut", disc(18, 26.5, 2.2)),
        ],
    },
    "ic_halvik_broadcast": {"size": (30, 30), "color": (0xFA, 0x59, 0x5F), "shapes": network("halvik", 30)},
    "ic_sina_weibo": {"size": (30, 30), "color": (0xF0, 0x8C, 0x1E), "shapes": network("weibo", 30)},
    "ic_wechat_moments": {"size": (30, 30), "color": (0x4C, 0x8F, 0xD6), "shapes": network("moments", 30)},
    "ic_wechat": {"size": (30, 30), "color": (0x3C, 0xB0, 0x34), "shapes": network("wechat", 30)},
    "ic_link": {"size": (30, 30), "color": (0x33, 0x33, 0x33), "shapes": chain_link()},
    "ic_halvik_broadcast_s": {"size": (20, 20), "color": (0xFA, 0x59, 0x5F), "shapes": network("halvik", 20)},
    "ic_sina_weibo_s": {"size": (20, 20), "color": (0xF0, 0x8C, 0x1E), "shapes": network("weibo", 20)},
    "ic_wechat_s": {"size": (20, 20), "color": (0x3C, 0xB0, 0x34), "shapes": network("wechat", 20)},
    "ic_public": {
        "size": (20, 20),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", ring(10, 10, 8.25, 1.5)),
            ("add", ellipse(10, 10, 3.8, 8.25)),
            ("cut", ellipse(10, 10, 2.3, 7)),
            ("add", stroke([(2.5, 10), (17.5, 10)], 1.5)),
        ],
    },
    "ic_private": {
        "size": (20, 20),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke(arc(10, 8.5, 4, 180, 360), 1.8)),
            ("add", stroke([(6, 8.5), (6, 10)], 1.8)),
            ("add", stroke([(14, 8.5), (14, 10)], 1.8)),
            ("add", box(4, 9.5, 16, 18)),
            ("cut", disc(10, 13, 1.5)),
            ("cut", box(9.4, 13, 10.6, 15.8)),
        ],
    },
    "ic_clear": {
        "size": (8, 8),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", stroke([(1.5, 1.5), (6.5, 6.5)], 1.5)),
            ("add", stroke([(6.5, 1.5), (1.5, 6.5)], 1.5)),
        ],
    },
    "ic_show_password": {
        "size": (22, 14),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", ellipse(11, 7, 10, 6)),
            ("cut", ellipse(11, 7, 8.5, 4.6)),
            ("add", disc(11, 7, 3.2)),
        ],
    },
    "ic_password_manager": {
        "size": (18, 18),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", disc(6, 9, 5)),
            ("cut", disc(5, 9, 1.6)),
            ("add", stroke([(10, 9), (17, 9)], 2)),
            ("add", stroke([(14, 9), (14, 12.5)], 2)),
            ("add", stroke([(16.5, 9), (16.5, 11.5)], 2)),
        ],
    },
    "ic_bookmark_s": {
        "size": (14, 14),
        "color": (0x77, 0xA4, 0xB3),
        "shapes": BOOKMARK_RIBBON_S,
    },
    "ic_bookmarks_s": {
        "size": (14, 14),
        "color": (0x77, 0xA4, 0xB3),
        "shapes": BOOKMARK_RIBBON_S,
    },
    "ic_underline_s": {
        "size": (14, 14),
        "color": (0x77, 0xA4, 0xB3),
        "shapes": [
            ("add", stroke([(4, 2), (4, 6.5), (5.5, 8.8), (7, 9.3), (8.5, 8.8), (10, 6.5), (10, 2)], 1.4)),
            ("add", stroke([(2.5, 12), (11.5, 12)], 1.2)),
        ],
    },
    "ic_annotation_s": {
        "size": (14, 14),
        "color": (0x77, 0xA4, 0xB3),
        "shapes": [
            ("add", stroke([(3, 10.5), (9.5, 4)], 2)),
            ("add", stroke([(10.8, 2.7), (11.4, 2.1)], 2)),
            ("add", stroke([(2, 12.8), (12, 12.8)], 1.1)),
        ],
    },
    "ic_private_s": {
        "size": (12, 12),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke(arc(6, 5, 2.5, 180, 360), 1.2)),
            ("add", stroke([(3.5, 5), (3.5, 6)], 1.2)),
            ("add", stroke([(8.5, 5), (8.5, 6)], 1.2)),
            ("add", box(2.5, 5.8, 9.5, 11)),
            ("cut", disc(6, 8, 0.9)),
            ("cut", box(5.6, 8, 6.4, 9.8)),
        ],
    },
    "ic_add_attachment": {
        "size": (24, 24),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(12, 3), (12, 21)], 2)),
            ("add", stroke([(3, 12), (21, 12)], 2)),
        ],
    },
    "ic_horn": {
        "size": (14, 14),
        "color": (0xFA, 0x59, 0x5F),
        "shapes": [
            ("add", polygon([(1.5, 5), (4.5, 5), (10, 1.5), (10, 12.5), (4.5, 9), (1.5, 9)])),
            ("add", stroke([(4, 9), (5.5, 12.5)], 1.5)),
            ("add", stroke(arc(10.5, 7, 2.5, -60, 60), 1.2)),
        ],
    },
    "ic_feedback_new": {
        "size": (22, 22),
        "color": (0x33, 0x33, 0x33),
        "shapes": [
            ("add", stroke([(3, 3), (19, 3), (19, 15), (9, 15), (4.5, 19.5), (5.5, 15), (3, 15), (3, 3)], 1.6)),
            ("add", stroke([(11, 5.8), (11, 12.2)], 1.6)),
            ("add", stroke([(7.8, 9), (14.2, 9)], 1.6)),
        ],
    },
    "ic_reply": {
        "size": (20, 20),
        "color": (0xFF, 0xFF, 0xFF),
        "shapes": [
            ("add", polygon([(2, 9), (9, 3), (9, 15)])),
            ("add", stroke([(8, 9)] + arc(8, 17, 8, 270, 360), 2.2)),
        ],
    },
    "ic_anonymous": {
        "size": (40, 40),
        "color": (0x71, 0xCE, 0xB5),
        "shapes": [
            ("add", disc(20, 20, 20)),
            ("cut", disc(20, 16, 7)),
            ("cut", ellipse(20, 33, 12, 7)),
            ("add", box(11, 14, 29, 17.5)),
            ("cut", disc(16.5, 15.7, 1.3)),
            ("cut", disc(23.5, 15.7, 1.3)),
        ],
    },
    "ic_camera": {
        "size": (22, 22),
        "color": (0, 0, 0),
        "shapes": [
            ("add", polygon([(7, 4.5), (15, 4.5), (16.5, 7), (5.5, 7)])),
            ("add", box(2, 7, 20, 18)),
            ("cut", disc(11, 12.5, 4.2)),
            ("add", disc(11, 12.5, 2.6)),
            ("cut", disc(17.3, 9.3, 0.9)),
        ],
    },
    "ic_edit": {
        "size": (22, 22),
        "color": (0, 0, 0),
        "shapes": [
            ("add", stroke([(5, 15), (15.5, 4.5)], 3)),
            ("add", polygon([(3, 18), (3.6, 15), (6, 17.4)])),
            ("add", box(3, 19.5, 19, 20.5)),
        ],
    },
    # The WeChat cards of a gift pack and of a single gift: a gift box with its
    # ribbon cut out, the pack's with a second box behind it.
    "share_wechat_gift": {
        "size": (100, 100),
        "color": (0xE8, 0x5D, 0x5D),
        "samples": 3,
        "shapes": [
            ("add", box(0, 0, 100, 100)),
            ("cut", box(22, 40, 78, 82)),
            ("cut", box(18, 30, 82, 40)),
            ("add", box(46, 30, 54, 82)),
            ("cut", ring(40, 22, 7, 3)),
            ("cut", ring(60, 22, 7, 3)),
        ],
    },
    "share_wechat_gift_pack": {
        "size": (100, 100),
        "color": (0xE8, 0x5D, 0x5D),
        "samples": 3,
        "shapes": [
            ("add", box(0, 0, 100, 100)),
            ("cut", box(40, 16, 86, 54)),
            ("add", box(59, 16, 65, 54)),
            ("add", box(8, 36, 76, 92)),
            ("cut", box(16, 52, 68, 86)),
            ("cut", box(12, 42, 72, 52)),
            ("add", box(38, 42, 46, 86)),
        ],
    },
}


def alpha_at(shapes, x, y):
    """Whether the last shape that holds the point adds (shapes latest first)."""
    for kind, inside in shapes:
        if inside(x, y):
            return kind == "add"
    return False


def overlapping(shapes, low, high, axis):
    """The shapes whose bounds reach the span [low, high] along x (0) or y (1)."""
    return [(kind, inside) for kind, inside in shapes
            if not hasattr(inside, "bounds") or (inside.bounds[axis] <= high and inside.bounds[axis + 2] >= low)]


_coverage_cache = {}


def coverage(icon, scale):
    """Alpha bytes row by row; icons sharing one shape list share the work."""
    key = (id(icon["shapes"]), icon["size"], scale)
    samples = icon.get("samples", SAMPLES)
    if key not in _coverage_cache:
        width, height = icon["size"][0] * scale, icon["size"][1] * scale
        latest_first = icon["shapes"][::-1]
        alphas = []
        clear_rows = icon.get("clear_above", 0) * scale
        for py in range(height):
            if py < clear_rows:
                alphas.append([0] * width)
                continue
            ys = [(py + (sy + 0.5) / samples) / scale for sy in range(samples)]
            in_row = overlapping(latest_first, ys[0], ys[-1], 1)
            row = []
            for px in range(width):
                xs = [(px + (sx + 0.5) / samples) / scale for sx in range(samples)]
                shapes = overlapping(in_row, xs[0], xs[-1], 0)
                if not any(kind == "add" for kind, _ in shapes):
                    row.append(0)
                    continue
                hits = 0
                for y in ys:
                    for x in xs:
                        hits += alpha_at(shapes, x, y)
                row.append(round(hits * 255 / (samples * samples)))
            alphas.append(row)
        _coverage_cache[key] = alphas
    return _coverage_cache[key]


def render(icon, scale):
    width, height = icon["size"][0] * scale, icon["size"][1] * scale
    red, green, blue = icon["color"]
    rows = bytearray()
    for row in coverage(icon, scale):
        rows.append(0)  # no filter
        for alpha in row:
            rows += bytes((red, green, blue, alpha))
    return png_from_rows(width, height, bytes(rows))


def render_jobs(jobs):
    return [render(ICONS[name], scale) for name, scale in jobs]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_kit_icons.py BUNDLE_DIR")
    bundle = sys.argv[1]
    # Pictures that share a shape list and a size (the day and night ones) go
    # to one worker, which samples the shapes once for both.
    groups = {}
    for name, icon in ICONS.items():
        for scale in icon.get("scales", SCALES):
            groups.setdefault((id(icon["shapes"]), icon["size"], scale), []).append((name, scale))
    # The largest first, so that no big picture is left to the end alone.
    work = sorted(groups.values(), key=lambda jobs: -ICONS[jobs[0][0]]["size"][0] * ICONS[jobs[0][0]]["size"][1] * jobs[0][1] ** 2)
    # Every picture is sampled pixel by pixel: the cores share them. Workers are
    # forked, so they see the shapes' functions without pickling them.
    with multiprocessing.get_context("fork").Pool() as pool:
        results = pool.map(render_jobs, work, chunksize=1)
    for jobs, pictures in zip(work, results):
        for (name, scale), picture in zip(jobs, pictures):
            icon = ICONS[name]
            folder = os.path.join(bundle, icon.get("dir", ""))
            os.makedirs(folder, exist_ok=True)
            suffix = "" if scale == 1 else "@%dx" % scale
            with open(os.path.join(folder, "%s%s.png" % (name, suffix)), "wb") as f:
                f.write(picture)


if __name__ == "__main__":
    main()
