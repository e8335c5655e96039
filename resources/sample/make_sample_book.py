#!/usr/bin/python3
"""Makes the sample book: a works directory with its "manifest" and one zip
package per chapter, each holding the chapter document as "content" and its
pictures under their image keys. Everything is drawn and written here, with
fixed timestamps, so that a second run gives the same bytes. Beside OUT_DIR it
writes "composite.zip", the book's composite archive (one entry per package).

Usage: make_sample_book.py OUT_DIR   (the committed copy is resources/sample/book)
"""
import json
import math
import os
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from pngwrite import png  # noqa: E402

ZIP_TIME = (2020, 1, 1, 0, 0, 0)


def harbour(width, height):
    """A harbour at first light: sky, sun, sea with waves, a boat."""
    horizon = height * 0.55
    sun_x, sun_y, sun_r = width * 0.7, height * 0.38, height * 0.1

    def pixel(x, y):
        u, v = x / width, y / height
        if y < horizon:
            t = y / horizon
            colour = (int(250 - 60 * t), int(200 - 40 * (1 - t)), int(150 + 80 * (1 - t)))
            if (x - sun_x) ** 2 + (y - sun_y) ** 2 < sun_r ** 2:
                colour = (255, 226, 130)
        else:
            t = (y - horizon) / (height - horizon)
            wave = math.sin(u * 40 + t * 12) * 0.5 + 0.5
            colour = (int(30 + 30 * wave * (1 - t)), int(80 + 40 * wave * (1 - t)), int(140 - 50 * t))
        # The boat: a hull below the horizon and a mast with a sail above it.
        hull_top, hull_bottom = horizon + height * 0.04, horizon + height * 0.12
        if hull_top < y < hull_bottom and 0.25 + (y - hull_top) / height * 0.5 < u < 0.5 - (y - hull_top) / height * 0.5:
            colour = (90, 50, 30)
        if abs(u - 0.37) < 0.004 and horizon - height * 0.3 < y < hull_top:
            colour = (60, 40, 30)
        if horizon - height * 0.28 < y < hull_top - height * 0.02 and 0.375 < u < 0.375 + (y - (horizon - height * 0.28)) / height * 0.45:
            colour = (245, 240, 225)
        return colour

    return png(width, height, pixel, alpha=False)


def ink_garden(width, height):
    """A garden in ink: pale paper, a moon, hills and a bamboo stem."""
    def pixel(x, y):
        u, v = x / width, y / height
        paper = (238, 232, 216)
        colour = paper
        if (u - 0.75) ** 2 + ((v - 0.25) * height / width) ** 2 < 0.006:
            colour = (250, 248, 240)
        hill = 0.62 + 0.08 * math.sin(u * 7.0) + 0.05 * math.sin(u * 17.0 + 1.0)
        if v > hill:
            shade = int(120 + 80 * (v - hill))
            colour = (shade - 40, shade - 30, shade - 30)
        if abs(u - 0.2 - 0.02 * math.sin(v * 5)) < 0.012 and v > 0.15:
            colour = (40, 80, 50) if int(v * 12) % 3 else (25, 50, 30)
        return colour

    return png(width, height, pixel, alpha=False)


def run(text, kind=None):
    return {"kind": kind, "content": text} if kind else {"content": text}


def paragraph(block_id, runs, **format_keys):
    data = {"text": runs}
    if format_keys:
        data["format"] = format_keys
    return {"type": "paragraph", "id": block_id, "data": data}


def headline(block_id, level, text):
    return {"type": "headline", "id": block_id, "data": {"level": level, "text": text}}


def displayed_formula(block_id, latex):
    return paragraph(block_id, [run(latex, "latex")], p_align="center")


CHAPTER_HARBOUR = [
    {"type": "container", "id": 100, "data": {"paragraphs": [
        {"type": "paragraph", "id": 101, "data": {"text": "The Harbour", "style": ["title"]}},
        {"type": "paragraph", "id": 102, "data": {"text": "A. N. Writer", "style": ["author"]}},
    ]}},
    headline(110, 1, "Chapter One: The Harbour"),
    paragraph(111, [
        run("The boats came in before dawn, "),
        run("heavy with the night's catch", "emphasize"),
        run(", and the gulls followed them home."),
        {"kind": "footnote", "content": [
            run("The harbour was rebuilt in 1921, "),
            run("after the great storm", "emphasize"),
            run("."),
            {"kind": "footnote", "content": "The storm of 1919 is remembered in three songs."},
        ]},
        run(" Nobody spoke until the ropes were made fast."),
    ]),
    paragraph(112, [
        run("The harbour master kept a ledger. "),
        run("Every boat was late", "strikethrough"),
        run(" Most boats were on time, he wrote, and he logged each one with "),
        run("log(boat, hour)", "code"),
        run(" in a hand nobody else could read."),
        {"kind": "footnote", "content": "The ledger is kept in the town museum."},
    ]),
    {"type": "illus", "id": 113, "data": {
        "seq": 1, "width": 1200, "height": 800, "size": {"large": {"width": 600, "height": 400}},
        "dimension": "H", "layout": "C", "expandable": True,
        "legend": {"type": "paragraph", "data": {"text": "The harbour at first light."}},
        "full_legend": {"type": "paragraph", "data": {"text": [
            run("The harbour at first light, "),
            run("drawn from the north mole", "emphasize"),
            run(": the sun over the water, one boat coming in with its sail still up."),
        ]}},
    }},
    headline(120, 2, "The Ledger"),
    paragraph(121, [run("Each morning he copied the night's entries into the book, line by line:")]),
    {"type": "code", "id": 122, "data": {"language": "python", "text":
        "for boat in arrivals:\n    ledger.write(boat.name, boat.hour)\n    if boat.late:\n        ledger.mark(boat)"}},
    {"type": "container", "id": 130, "data": {"format": {"p_quote": True}, "paragraphs": [
        paragraph(131, [run("Tide waits for no one, and neither does the fish market.")]),
        paragraph(132, [run("— the harbour master's motto")], p_align="right"),
    ]}},
    paragraph(133, [run("By noon the quay was empty again, and the water lay flat and bright.")]),
]

CHAPTER_GARDEN = [
    headline(200, 1, "第二章　园中"),
    paragraph(201, [
        run("清晨的园子里很安静，只有风吹过竹叶的声音。"),
        run("她在石凳上坐了很久", "emphasize"),
        run("，看着池水里的云慢慢移动。"),
        {"kind": "footnote", "content": "这座园子建于清代，后来几经修缮。"},
    ]),
    paragraph(202, [
        run("墙上题着一句诗："),
        run("竹影扫阶尘不动，月穿潭底水无痕。", "regular_script"),
        run("旧的说法是"),
        run("园中无人", "strikethrough"),
        run("园中总有人来，只是来去都很轻。"),
    ]),
    headline(210, 2, "竹林"),
    paragraph(211, [
        run("竹林后面有一条小路，通向山脚。路边的石碑上刻着修园的年份，字迹已经模糊了。"
            "她沿着小路走了一段，又折回来，在池边停下。"),
    ]),
    {"type": "illus", "id": 212, "data": {
        "seq": 2, "width": 800, "height": 600, "size": {"large": {"width": 400, "height": 300}},
        "dimension": "M", "layout": "C", "expandable": True,
        "legend": {"type": "paragraph", "data": {"text": "月下竹园（水墨）。"}},
    }},
    paragraph(213, [run("Mixed text works too: 她把 English 和中文写在同一行里，标点“引号”也要处理。")]),
]

CHAPTER_FORMULAS = [
    headline(300, 1, "Chapter Three: Counting the Catch"),
    paragraph(301, [
        run("The harbour master added up the catch of "),
        run("n", "latex"),
        run(" boats. If boat "),
        run("i", "latex"),
        run(" brought "),
        run("x_i", "latex"),
        run(" crates, the day's total was the sum"),
    ]),
    displayed_formula(302, r"\sum_{i=1}^{n} x_i"),
    paragraph(303, [
        run("and the mean was "),
        run(r"\bar{x} = \frac{1}{n}\sum_{i=1}^{n} x_i", "latex"),
        run(". On a good day the numbers grew like "),
        run(r"\frac{n(n+1)}{2}", "latex"),
        run(", which pleased everyone."),
    ]),
    headline(310, 2, "Waves"),
    paragraph(311, [run("A wave of height "), run("h", "latex"), run(" and length "), run(r"\lambda", "latex"),
                    run(" moves at a speed close to")]),
    displayed_formula(312, r"c = \sqrt{\frac{g\lambda}{2\pi}}"),
    paragraph(313, [
        run("in deep water, and the energy it carries per metre of crest grows with the square of "),
        run("h", "latex"),
        run(": "),
        run(r"E = \frac{1}{8}\rho g h^2", "latex"),
        run("."),
    ]),
    displayed_formula(314, r"e^{i\pi} + 1 = 0"),
]

CHAPTERS = [
    (1001, "Chapter One: The Harbour", "Boats, gulls and a ledger.", CHAPTER_HARBOUR,
     [("image/1", lambda: harbour(600, 400)), ("image/1l", lambda: harbour(1200, 800))]),
    (1002, "第二章　园中", "竹林与池水。", CHAPTER_GARDEN,
     [("image/2", lambda: ink_garden(400, 300)), ("image/2l", lambda: ink_garden(800, 600))]),
    (1003, "Chapter Three: Counting the Catch", "Sums, means and waves.", CHAPTER_FORMULAS, []),
]

MANIFEST = {
    "title": "The Harbour and the Garden",
    "subtitle": "A sample book",
    "author": "A. N. Writer",
    "publisher": "Sample Press",
    "language": "en",
    "root_kind": 1,
    "identities": 0,
    "has_owned": True,
    "is_partial": False,
    "last_purchase_time": "2020-01-01T00:00:00Z",
    "packages": [
        {"id": cid, "etag": "sample-%d-1" % cid,
         "payload": {"title": title, "abstract": abstract, "publish_time": "2020-01-01T00:00:00Z"}}
        for cid, title, abstract, _, _ in CHAPTERS
    ],
    "toc": [
        {"package_id": 1001, "paragraph_id": 110, "title": "Chapter One: The Harbour", "level": 1},
        {"package_id": 1001, "paragraph_id": 120, "title": "The Ledger", "level": 2},
        {"package_id": 1002, "paragraph_id": 200, "title": "第二章　园中", "level": 1},
        {"package_id": 1002, "paragraph_id": 210, "title": "竹林", "level": 2},
        {"package_id": 1003, "paragraph_id": 300, "title": "Chapter Three: Counting the Catch", "level": 1},
        {"package_id": 1003, "paragraph_id": 310, "title": "Waves", "level": 2},
    ],
}


def write_package(path, document, images):
    with zipfile.ZipFile(path, "w") as archive:
        def add(name, data, compress):
            info = zipfile.ZipInfo(name, date_time=ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            archive.writestr(info, data)

        add("content", json.dumps(document, ensure_ascii=False, indent=1).encode("utf-8"), True)
        for key, make in images:
            add(key, make(), False)


def write_composite(path, book):
    """The composite archive a server offers for a first download: every
    chapter package stored whole, as an entry named by its package id."""
    with zipfile.ZipFile(path, "w") as archive:
        for cid, _, _, _, _ in CHAPTERS:
            info = zipfile.ZipInfo(str(cid), date_time=ZIP_TIME)
            info.compress_type = zipfile.ZIP_STORED
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            with open(os.path.join(book, str(cid)), "rb") as f:
                archive.writestr(info, f.read())


def main(out):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "manifest"), "w", encoding="utf-8") as f:
        json.dump(MANIFEST, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")
    for cid, _, _, document, images in CHAPTERS:
        write_package(os.path.join(out, str(cid)), document, images)
    # Beside the book, not in it: the book directory holds exactly what is installed.
    write_composite(os.path.join(os.path.dirname(os.path.abspath(out)), "composite.zip"), out)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
