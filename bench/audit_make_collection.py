#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes up the audit benchmark's data: a folder of small zip files, a folder of loose dumps,
DATs that know them, and a DAT of many games. Every dump is bytes from a seeded generator.

Usage: audit_make_collection.py DIR ZIPS LOOSE LOOSE_KB DATGAMES
"""
import hashlib
import os
import random
import sys
import zipfile
import zlib


def dump(seed, size):
    return random.Random(seed).randbytes(size)


def game_xml(name, data):
    return ('\t<game name="%s">\n\t\t<description>%s</description>\n'
            '\t\t<rom name="%s.nes" size="%d" crc="%08x" md5="%s" sha1="%s"/>\n\t</game>\n' % (
                name, name, name, len(data), zlib.crc32(data), hashlib.md5(data).hexdigest(),
                hashlib.sha1(data).hexdigest()))


def write_dat(path, games):
    with open(path, "w") as out:
        out.write('<?xml version="1.0"?>\n<datafile>\n\t<header>\n\t\t<name>Made-up</name>\n\t</header>\n')
        for name, data in games:
            out.write(game_xml(name, data))
        out.write("</datafile>\n")


def main():
    base, zips, loose, loose_kb, dat_games = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    os.makedirs(os.path.join(base, "zips"), exist_ok=True)
    os.makedirs(os.path.join(base, "loose"), exist_ok=True)
    games = []
    for i in range(zips):
        data = dump(i, 2048 + i % 512)
        name = "Zip Game %05d (U)" % i
        games.append((name, data))
        with zipfile.ZipFile(os.path.join(base, "zips", "z%05d.zip" % i), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(name + ".nes", data)
    write_dat(os.path.join(base, "zips.dat"), games)
    games = []
    for i in range(loose):
        data = dump(1_000_000 + i, loose_kb * 1024)
        name = "Loose Game %05d (E)" % i
        games.append((name, data))
        with open(os.path.join(base, "loose", "l%05d.nes" % i), "wb") as f:
            f.write(data)
    write_dat(os.path.join(base, "loose.dat"), games)
    # The big DAT: checksums made up directly, no dump behind them, as only loading is timed.
    rnd = random.Random(7)
    with open(os.path.join(base, "big.dat"), "w") as out:
        out.write('<?xml version="1.0"?>\n<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" '
                  '"http://www.logiqx.com/dtds/datafile.dtd">\n<datafile>\n\t<header>\n\t\t<name>Made-up</name>\n\t</header>\n')
        for i in range(dat_games):
            name = "Big Game %06d (U) [!]" % i
            out.write('\t<game name="%s">\n\t\t<description>%s</description>\n'
                      '\t\t<rom name="%s.nes" size="%d" crc="%08x" md5="%032x" sha1="%040x"/>\n\t</game>\n' % (
                          name, name, name, rnd.randrange(1, 1 << 22), rnd.getrandbits(32), rnd.getrandbits(128),
                          rnd.getrandbits(160)))
        out.write("</datafile>\n")


if __name__ == "__main__":
    main()
