#!/usr/bin/python3
"""Writes ".version" of the reader style presets bundle: the SHA-1 (40
lower-case hexadecimal characters, no line end) of every other file of the
bundle in name order, each fed as its name, a zero byte and its contents.
Run it after every edit of the presets; a test recomputes the digest, and the
chapter caches stamped with an older version are rebuilt.

Usage: stamp_reader_style_presets.py [BUNDLE_DIR]
       (default: resources/app.bundle/LXReaderStylePresets.bundle)
"""

import hashlib
import os
import sys


def presets_version(bundle):
    digest = hashlib.sha1()
    for name in sorted(os.listdir(bundle)):
        path = os.path.join(bundle, name)
        if name == ".version" or not os.path.isfile(path):
            continue
        digest.update(name.encode("utf-8") + b"\0")
        with open(path, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "resources", "app.bundle", "LXReaderStylePresets.bundle")
    bundle = sys.argv[1] if len(sys.argv) > 1 else default
    with open(os.path.join(bundle, ".version"), "w", encoding="utf-8") as f:
        f.write(presets_version(bundle))


if __name__ == "__main__":
    main()
