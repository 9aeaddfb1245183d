#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes up a collection for the digest cache benchmark: FILES dumps of KB kilobytes each, every
second one zipped (one member, deflated), the rest loose, and a DAT giving every dump's SHA-1,
so that every byte has to be read and hashed. Bytes come from a seeded generator.

Usage: audit_make_mixed.py DIR FILES KB
"""
import hashlib
import os
import random
import sys
import zipfile
import zlib


def main():
    base, files, kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    roms = os.path.join(base, "roms")
    os.makedirs(roms, exist_ok=True)
    with open(os.path.join(base, "mixed.dat"), "w") as dat:
        dat.write('<?xml version="1.0"?>\n<datafile>\n\t<header>\n\t\t<name>Made-up mixed set</name>\n\t</header>\n')
        for i in range(files):
            # Half random, half repeated text: deflate has something to do and something to skip.
            rnd = random.Random(i)
            data = rnd.randbytes(kb * 512) + (b"made-up dump %06d " % i) * (kb * 512 // 20 + 1)
            data = data[:kb * 1024]
            name = "Mixed Game %05d (U)" % i
            if i % 2:
                with zipfile.ZipFile(os.path.join(roms, "z%05d.zip" % i), "w", zipfile.ZIP_DEFLATED) as z:
                    z.writestr(name + ".nes", data)
            else:
                with open(os.path.join(roms, "l%05d.nes" % i), "wb") as f:
                    f.write(data)
            dat.write('\t<game name="%s">\n\t\t<description>%s</description>\n'
                      '\t\t<rom name="%s.nes" size="%d" crc="%08x" sha1="%s"/>\n\t</game>\n' % (
                          name, name, name, len(data), zlib.crc32(data), hashlib.sha1(data).hexdigest()))
        dat.write("</datafile>\n")


if __name__ == "__main__":
    main()
