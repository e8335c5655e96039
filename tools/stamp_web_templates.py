#!/usr/bin/python3
"""Writes ".version" of the built-in web templates bundle: the SHA-1 (40
lower-case hexadecimal characters, no line end) of every other file of the
bundle, its subfolders included, in path order, each fed as its relative path,
a zero byte and its contents. Run it after every edit of the templates; a test
recomputes the digest, and an installation whose built-in version differs is
reset to version "0".

Usage: stamp_web_templates.py [BUNDLE_DIR]
       (default: resources/app.bundle/LXWebTemplates.bundle)
"""

import hashlib
import os
import sys


def templates_version(bundle):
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
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "resources", "app.bundle", "LXWebTemplates.bundle")
    bundle = sys.argv[1] if len(sys.argv) > 1 else default
    with open(os.path.join(bundle, ".version"), "w", encoding="utf-8") as f:
        f.write(templates_version(bundle))


if __name__ == "__main__":
    main()
