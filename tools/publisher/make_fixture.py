#!/usr/bin/python3
"""Writes resources/publisher/fixture.json, the publisher server's accounts,
works and purchases. Passwords and outside-account tokens are stored only as
salted PBKDF2-SHA256 digests; the plain texts below are throwaway values of the
fixture, used by the tests and documented for `qor serve`."""

import hashlib
import json
import os
import struct
import sys
import zlib

ITERATIONS = 1000


def secret(text, salt):
    digest = hashlib.pbkdf2_hmac("sha256", text.encode(), salt.encode(), ITERATIONS)
    return {"salt": salt, "iterations": ITERATIONS, "pbkdf2_sha256": digest.hex()}


USERS = [
    {"id": 1001, "name": "reader", "type": 1, "password": ("fixture-pass-1", "s1001"),
     "popup_coupon": {"image_url": "/static/popup_coupon.png"}},
    {"id": 1002, "name": "second", "type": 1, "password": ("fixture-pass-2", "s1002"),
     "coupons": {"available": 25, "unavailable": 3}},
    {"id": 1003, "name": "outside-110", "type": 1,
     "openid": {"type": "110", "id": "openid-110-1003", "access_token": ("outside-token-1003", "o1003")}},
    {"id": 1004, "name": "outside-104", "type": 1,
     "openid": {"type": "104", "id": "openid-104-1004", "access_token": ("outside-token-1004", "o1004")}},
    # A newcomer who owns nothing yet, whose credits fall short of the sample book
    # and who has neither given nor received a gift.
    {"id": 1005, "name": "newreader", "type": 1, "password": ("fixture-pass-5", "s1005"),
     "coupons": {"available": 2, "unavailable": 1}, "gift_history": False},
]

WORKS = [
    {"id": 1, "title": "The Harbour and the Garden", "author": "Qor Sample", "price": 1299, "identities": 0,
     "agent_id": 7, "kind": 1, "root_kind": 1, "is_salable": True, "is_on_pre": False,
     "subtitle": "A book to try the reader on", "abstract": "Two chapters of sample text.",
     "cover_url": "https://img.example.invalid/cover/1.jpg", "average_rating": "4.5", "rating_count": 2,
     "toc": [{"abstract": "", "level": 1, "package_id": "1001", "paragraph_id": "p1", "title": "One"},
             {"abstract": "", "level": 1, "package_id": "1002", "paragraph_id": "p1", "title": "Two"}],
     "packages": [{"id": 1001, "etag": "e1001-1", "price": 99}, {"id": 1002, "etag": "e1002-1", "price": 99}]},
    {"id": 2, "title": "A Serial Column", "author": "Qor Sample", "price": 0, "identities": 136,
     "agent_id": 7, "kind": 3, "root_kind": 0, "is_salable": True, "is_on_pre": False, "column_id": "502",
     "schedule": {"plan_num": 120, "written_num": 35},
     "toc": [{"level": 1, "chapter_id": "201", "title": "First Light"},
             {"level": 1, "chapter_id": "202", "title": "The Second Tide"}],
     "packages": [{"id": 2001, "etag": "e2001-3", "price": 50}]},
    {"id": 3, "title": "A Free Gallery", "author": "Qor Sample", "price": 0, "identities": 16,
     "agent_id": 8, "kind": 1, "root_kind": 1, "is_salable": True, "is_on_pre": False,
     "packages": [{"id": 3001, "etag": "e3001-1", "price": 0}]},
    {"id": 4, "title": "A Priced Novel", "author": "Qor Sample", "price": 600, "identities": 0,
     "agent_id": 8, "kind": 1, "root_kind": 1, "is_salable": True, "is_on_pre": False,
     "promotion": {"remark": "Spring sale", "price": 300, "begin_time": "2026-03-01T00:00:00+0800",
                   "end_time": "2026-03-08T00:00:00+0800"},
     "packages": [{"id": 4001, "etag": "e4001-1", "price": 600}]},
]

# The column's chapters: works of their own to the chapter pages and the web
# reader, never listed in the store.
CHAPTERS = [
    {"id": 201, "title": "First Light", "author": "Qor Sample", "price": 50, "identities": 0, "agent_id": 7,
     "kind": 3, "root_kind": 0, "is_salable": True, "is_on_pre": False, "abstract": "The column's first chapter."},
    {"id": 202, "title": "The Second Tide", "author": "Qor Sample", "price": 50, "identities": 0, "agent_id": 7,
     "kind": 3, "root_kind": 0, "is_salable": True, "is_on_pre": False, "abstract": "The column's second chapter."},
]

# Works of the catalogue that no store shelf lists: the sample cart's lines,
# with profiles like any works. One is no longer for sale, and one leaves its
# sale flag out, as an old record might.
UNLISTED_WORKS = [
    {"id": 9701, "title": "The Lighthouse Keeper's Almanac", "author": "Ada Brook", "price": 1990, "agent_id": 7,
     "kind": 1, "root_kind": 1, "is_salable": True, "is_on_pre": False,
     "promotion": {"remark": "Harbour days", "price": 990, "begin_time": "2026-01-01T00:00:00+0800"}},
    {"id": 9702, "title": "Tide Tables & Other Stories", "author": "Lin Wei", "price": 500, "agent_id": 8,
     "kind": 1, "root_kind": 1, "is_salable": True, "is_on_pre": False},
    {"id": 9703, "title": "A Withdrawn Edition", "author": "Ada Brook", "price": 1200, "agent_id": 7,
     "kind": 1, "root_kind": 1, "is_salable": False, "is_on_pre": False},
    {"id": 9704, "title": "A Line Without Its Sale Flag", "author": "Lin Wei", "price": 800, "agent_id": 8,
     "kind": 1, "root_kind": 1, "is_on_pre": False},
]

AGENTS = [
    {"id": 7, "name": "Sample House"},
    {"id": 8, "name": "Gallery Press"},
]

# Credits each account starts with, in cents.
CREDITS = {1001: 5000, 1002: 100, 1003: 0, 1004: 0, 1005: 1000}

PURCHASES = [
    {"user_id": 1001, "works_id": 1, "purchase_time": "2026-01-02T03:04:05+0800"},
    {"user_id": 1002, "works_id": 2, "package_id": 2001, "purchase_time": "2026-02-03T04:05:06+0800"},
]

# What the fixture's accounts did before the server started, as their histories
# list it, oldest first: the reader topped up twice and bought the sample book
# (a coupon's credits make up the rest of the balance); the others have none.
PAST_DEPOSITS = [
    {"user_id": 1001, "id": 101, "amount": 3000, "price": "30", "currency_code": "CNY",
     "create_time": "2025-12-20T10:00:00+0800"},
    {"user_id": 1001, "id": 102, "amount": 3000, "price": "30", "currency_code": "CNY",
     "create_time": "2025-12-28T18:30:00+0800"},
]
PAST_PURCHASES = [
    {"user_id": 1001, "id": 201, "works_id": 1, "title": "The Harbour and the Garden", "price": 1299,
     "create_time": "2026-01-02T03:04:05+0800"},
]


HELP_DESK = {"id": 1, "name": "Help desk", "avatar": ""}
READER = {"id": 1001, "name": "reader", "avatar": ""}


def attachment(id, name, mime_type, thumbnail=True):
    entry = {"id": id, "mime_type": mime_type, "url": "/static/" + name}
    if thumbnail:
        entry["thumbnail_url"] = "/static/thumb-" + name
    return entry


# The reader's help-desk threads: one with an unread reply after the reader's
# own reply with three images and a PDF, a closed one, and one whose text has
# blank lines, listed newest first. Attachment addresses are relative: the
# server makes them absolute.
FEEDBACK = [
    {"id": 93, "user_id": 1001, "user": READER, "text": "The download stops at 40%.\n\nIt happens on Wi-Fi too.",
     "create_time": "2026-03-01T10:00:00+0800", "is_closed": False, "has_unread_followup": True,
     "attachments": [],
     "followups": [
         {"id": 9101, "user": READER, "text": "Here are the screens and the log.",
          "create_time": "2026-03-01T10:05:00+0800",
          "attachments": [attachment(701, "feedback-1.png", "image/png"), attachment(702, "feedback-2.png", "image/png"),
                          attachment(703, "feedback-3.png", "image/png"),
                          attachment(704, "feedback-log.pdf", "application/pdf", False)]},
         {"id": 9102, "user": HELP_DESK, "text": "Thank you! The next version resumes such downloads.",
          "create_time": "2026-03-02T09:30:00+0800", "attachments": []},
     ]},
    {"id": 92, "user_id": 1001, "user": READER, "text": "Can I read offline?",
     "create_time": "2026-02-01T08:00:00+0800", "is_closed": True, "has_unread_followup": False,
     "followups": [{"id": 9201, "user": HELP_DESK, "text": "Yes: downloaded books open without a network.",
                    "create_time": "2026-02-01T09:00:00+0800"}]},
    {"id": 91, "user_id": 1001, "user": READER, "text": "First line\n\n\nSecond line\r\n\r\nThird line",
     "create_time": "2026-01-15T20:00:00+0800", "is_closed": False, "has_unread_followup": False, "followups": []},
]

# The three pictures: width, height and colour; thumbnails are a quarter of the size.
FEEDBACK_IMAGES = [("feedback-1.png", 640, 1136, (119, 164, 179)), ("feedback-2.png", 1136, 640, (113, 206, 181)),
                   ("feedback-3.png", 480, 480, (250, 89, 95))]


def png(width, height, pixel_at):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes(pixel_at(x, y))
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def feedback_png(width, height, colour):
    """A screen-like picture: a coloured field with a white band and a dark frame."""
    def pixel_at(x, y):
        if x < 4 or y < 4 or x >= width - 4 or y >= height - 4:
            return (51, 51, 51)
        if height // 3 <= y < height // 3 + height // 10:
            return (255, 255, 255)
        return colour
    return png(width, height, pixel_at)


def coupon_png(width=300, height=200):
    """The give-away image: a red ticket with a pale stub behind a dashed tear line."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            inside = 12 <= x < width - 12 and 12 <= y < height - 12
            tear = x == width - 90 and (y // 8) % 2 == 0
            if not inside:
                pixel = (248, 249, 249)
            elif tear:
                pixel = (255, 255, 255)
            elif x > width - 90:
                pixel = (252, 214, 160)
            else:
                pixel = (214, 69, 65)
            row += bytes(pixel)
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
            chunk(b"IEND", b""))


def main():
    users = []
    for user in USERS:
        entry = {k: v for k, v in user.items() if k not in ("password", "openid")}
        if "password" in user:
            entry["password"] = secret(*user["password"])
        if "openid" in user:
            openid = dict(user["openid"])
            openid["access_token"] = secret(*openid["access_token"])
            entry["openid"] = openid
        users.append(entry)
    for entry in users:
        entry["credit"] = CREDITS.get(entry["id"], 0)
    fixture = {"users": users, "works": WORKS, "unlisted_works": UNLISTED_WORKS, "chapters": CHAPTERS, "purchases": PURCHASES, "agents": AGENTS,
               "past_deposits": PAST_DEPOSITS, "past_purchases": PAST_PURCHASES,
               "feedback": FEEDBACK}
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "publisher", "fixture.json")
    with open(path, "w") as out:
        json.dump(fixture, out, indent=2, sort_keys=True)
        out.write("\n")
    static = os.path.join(os.path.dirname(path), "static")
    os.makedirs(static, exist_ok=True)
    with open(os.path.join(static, "popup_coupon.png"), "wb") as out:
        out.write(coupon_png())
    for name, width, height, colour in FEEDBACK_IMAGES:
        with open(os.path.join(static, name), "wb") as out:
            out.write(feedback_png(width, height, colour))
        with open(os.path.join(static, "thumb-" + name), "wb") as out:
            out.write(feedback_png(width // 4, height // 4, colour))
    with open(os.path.join(static, "feedback-log.pdf"), "wb") as out:
        out.write(b"%PDF-1.4\n% a log the help desk asked for\n%%EOF\n")


if __name__ == "__main__":
    main()
