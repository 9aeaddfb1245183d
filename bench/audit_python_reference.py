#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reference the audit tool is measured against: one process that reads every file of a
folder and every member of its zips, and hashes each with CRC32 and SHA-1 (zipfile + hashlib),
as a plain script would. Prints how many dumps it hashed.

Usage: audit_python_reference.py DIR
"""
import hashlib
import os
import sys
import zipfile
import zlib


def digest(stream):
    sha, crc = hashlib.sha1(), 0
    for chunk in iter(lambda: stream.read(1 << 20), b""):
        sha.update(chunk)
        crc = zlib.crc32(chunk, crc)
    return crc, sha.hexdigest()


def main():
    count = 0
    for name in sorted(os.listdir(sys.argv[1])):
        path = os.path.join(sys.argv[1], name)
        if name.lower().endswith(".zip"):
            with zipfile.ZipFile(path) as z:
                for info in z.infolist():
                    with z.open(info) as member:
                        digest(member)
                    count += 1
        elif os.path.isfile(path):
            with open(path, "rb") as f:
                digest(f)
            count += 1
    print(count, "dumps hashed")


if __name__ == "__main__":
    main()
