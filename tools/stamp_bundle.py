#!/usr/bin/python3
"""Writes ".version" of a resource bundle of the app (the reader's style
presets, the built-in web templates): the SHA-1 (40 lower-case hexadecimal
characters, no line end) of every other file of the bundle, its subfolders
included, in path order, each fed as its relative path, a zero byte and its
contents. Run it after every edit of a bundle; a test recomputes the digest,
and the app resets what it derived from a bundle whose version changed.

Usage: stamp_bundle.py BUNDLE_DIR
       (resources/app.bundle/LXReaderStylePresets.bundle,
        resources/app.bundle/LXWebTemplates.bundle)
"""

import hashlib
import os
import sys


def bundle_version(bundle):
    paths = []
    for folder, _, files in os.walk(bundle):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), bundle)
            if relative != ".version":
                paths.append(relative)
    digest = hashlib.sha1()
    for relative in sorted(paths):
        digest.update(relative.encode("utf-8") + b"\0")
        with open(os.path.join(bundle, relative), "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: stamp_bundle.py BUNDLE_DIR")
    bundle = sys.argv[1]
    with open(os.path.join(bundle, ".version"), "w", encoding="utf-8") as f:
        f.write(bundle_version(bundle))


if __name__ == "__main__":
    main()
