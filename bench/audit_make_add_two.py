#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes up downloads for the two-system add benchmark: FILES dumps of KB kilobytes, the first
half NES games (every third one zipped, one deflated member, the others loose .nes files), the
second half SNES games (loose .sfc files), spread over nested folders of DIR/incoming, with
DIR/NES.dat and DIR/SNES.dat giving every dump's size, CRC32 and SHA-1. Bytes come from a
seeded generator, half random, half repeated text; no dump starts with a copier or cartridge
header, so no header rule changes what is hashed.

Usage: audit_make_add_two.py DIR FILES KB
"""
import hashlib
import os
import random
import sys
import zipfile
import zlib


def dump(i, kb):
    rnd = random.Random(i)
    data = rnd.randbytes(kb * 512) + (b"made-up dump %06d " % i) * (kb * 512 // 20 + 1)
    data = data[:kb * 1024]
    if data[:4] == b"NES\x1a":
        data = b"\0" + data[1:]
    return data


def main():
    base, files, kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    incoming = os.path.join(base, "incoming")
    half = files // 2
    dats = {}
    for short, ext in (("NES", "nes"), ("SNES", "sfc")):
        dat = open(os.path.join(base, short + ".dat"), "w")
        dat.write('<?xml version="1.0"?>\n<datafile>\n\t<header>\n\t\t<name>Made-up %s downloads</name>\n'
                  '\t\t<version>1</version>\n\t</header>\n' % short)
        dats[short] = (dat, ext)
    for i in range(files):
        short = "NES" if i < half else "SNES"
        dat, ext = dats[short]
        data = dump(i, kb)
        game = "Incoming %s Game %05d (U) [!]" % (short, i)
        # Nested folders: batch NN, every fourth one with a folder of its own inside.
        folder = os.path.join(incoming, "batch %02d" % (i % 16))
        if i % 4 == 3:
            folder = os.path.join(folder, "more")
        os.makedirs(folder, exist_ok=True)
        if short == "NES" and i % 3 == 0:
            with zipfile.ZipFile(os.path.join(folder, "dl%05d.zip" % i), "w", zipfile.ZIP_DEFLATED) as z:
                z.writestr("dl%05d.%s" % (i, ext), data)
        else:
            with open(os.path.join(folder, "dl%05d.%s" % (i, ext)), "wb") as f:
                f.write(data)
        dat.write('\t<game name="%s">\n\t\t<description>%s</description>\n'
                  '\t\t<rom name="%s.%s" size="%d" crc="%08x" sha1="%s"/>\n\t</game>\n' % (
                      game, game, game, ext, len(data), zlib.crc32(data), hashlib.sha1(data).hexdigest()))
    for dat, _ in dats.values():
        dat.write("</datafile>\n")
        dat.close()


if __name__ == "__main__":
    main()
