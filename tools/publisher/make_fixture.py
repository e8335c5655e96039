#!/usr/bin/python3
"""Writes resources/publisher/fixture.json, the publisher server's accounts,
works and purchases. Passwords and outside-account tokens are stored only as
salted PBKDF2-SHA256 digests; the plain texts below are throwaway values of the
fixture, used by the tests and documented for `qor serve`."""

import hashlib
import json
import os
import sys

ITERATIONS = 1000


def secret(text, salt):
    digest = hashlib.pbkdf2_hmac("sha256", text.encode(), salt.encode(), ITERATIONS)
    return {"salt": salt, "iterations": ITERATIONS, "pbkdf2_sha256": digest.hex()}


USERS = [
    {"id": 1001, "name": "reader", "type": 1, "password": ("fixture-pass-1", "s1001")},
    {"id": 1002, "name": "second", "type": 1, "password": ("fixture-pass-2", "s1002")},
    {"id": 1003, "name": "outside-110", "type": 1,
     "openid": {"type": "110", "id": "openid-110-1003", "access_token": ("outside-token-1003", "o1003")}},
    {"id": 1004, "name": "outside-104", "type": 1,
     "openid": {"type": "104", "id": "openid-104-1004", "access_token": ("outside-token-1004", "o1004")}},
]

WORKS = [
    {"id": 1, "title": "The Sample Book", "author": "Qor Sample", "price": 1299, "identities": 0,
     "packages": [{"id": 1001, "etag": "e1001-1", "price": 99}, {"id": 1002, "etag": "e1002-1", "price": 99}]},
    {"id": 2, "title": "A Serial Column", "author": "Qor Sample", "price": 0, "identities": 136,
     "packages": [{"id": 2001, "etag": "e2001-3", "price": 50}]},
    {"id": 3, "title": "A Free Gallery", "author": "Qor Sample", "price": 0, "identities": 16,
     "packages": [{"id": 3001, "etag": "e3001-1", "price": 0}]},
]

PURCHASES = [
    {"user_id": 1001, "works_id": 1, "purchase_time": "2026-01-02T03:04:05+0800"},
    {"user_id": 1002, "works_id": 2, "package_id": 2001, "purchase_time": "2026-02-03T04:05:06+0800"},
]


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
    fixture = {"users": users, "works": WORKS, "purchases": PURCHASES}
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "publisher", "fixture.json")
    with open(path, "w") as out:
        json.dump(fixture, out, indent=2, sort_keys=True)
        out.write("\n")


if __name__ == "__main__":
    main()
