#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes up a small collection that takes most of the audit tool's paths at once, for comparing
two builds' outputs: misnamed loose dumps, dumps with an iNES header, zips of one game, of
two games, of a game and a file of none, a game over a zip and a loose file, two ROMs with the
same bytes, duplicates, a clash, hacked dumps, clones, two entries of one name, names that are
not ASCII, a symbolic link, a zip with a comment of its own and a right-named zip that is no
TorrentZip file. Bytes come from a seeded generator; the DAT is written beside the folder.

Usage: audit_make_varied.py DIR      (makes DIR/roms and DIR/NES.dat)
"""
import os
import random
import sys
import zipfile
import zlib


def dump(seed, size):
    return random.Random(seed).randbytes(size)


def main():
    base = sys.argv[1]
    roms = os.path.join(base, "roms")
    os.makedirs(roms)
    games = []  # (name, cloneof, [(rom name, bytes)])

    def game(name, roms_, cloneof=""):
        games.append((name, cloneof, roms_))
        return roms_

    a = game("Alpha Quest (U) [!]", [("Alpha Quest (U) [!].nes", dump(1, 4096))])
    b = game("Alpha Quest (E)", [("Alpha Quest (E).nes", dump(2, 4096))], "Alpha Quest (U) [!]")
    c = game("Brick Orbit (U)", [("Brick Orbit (U).nes", dump(3, 8192))])
    d = game("Cosmic Pair (U)", [("cp-a.bin", dump(4, 2048)), ("cp-b.bin", dump(5, 2048))])
    e = game("Delta (U) [h1]", [("Delta (U) [h1].nes", dump(6, 4096))])
    f = game("Échelle (F)", [("Échelle (F).nes", dump(7, 4096))])
    g = game("Shared One (U)", [("shared.bin", dump(8, 1024))])
    game("Shared Two (U)", [("shared.bin", dump(8, 1024))])
    h = game("Twin Sets (U)", [("twin.nes", dump(9, 2048))])
    game("Twin Sets (U)", [("twin-alt.nes", dump(10, 2048))])
    i = game("Zip Pair One (U)", [("zp1.nes", dump(11, 4096))])
    j = game("Zip Pair Two (U)", [("zp2.nes", dump(12, 4096))])
    k = game("Kept Whole (U)", [("kw.nes", dump(13, 4096))])
    l = game("Loose Right (U)", [("Loose Right (U).nes", dump(14, 4096))])
    m = game("Spread (U)", [("s1.bin", dump(15, 2048)), ("s2.bin", dump(16, 2048))])
    n = game("Not Torrent (U)", [("Not Torrent (U).nes", dump(17, 4096))])
    game("Missing Game (J)", [("missing.nes", dump(18, 4096))])
    o = game("Clash (U)", [("Clash (U).nes", dump(19, 4096))])

    def put(rel, data):
        path = os.path.join(roms, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)

    def zipped(rel, members, comment=b""):
        path = os.path.join(roms, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name, data in members:
                z.writestr(name, data)
            z.comment = comment

    put("alpha.nes", a[0][1])
    put("alpha copy.nes", a[0][1])
    put("alpha-e headered.nes", b"NES\x1a\x01" + bytes(11) + b[0][1])
    zipped("brick.zip", [("whatever.nes", c[0][1])])
    put("cp-a.bin", d[0][1])
    put("cp-b.bin", d[1][1])
    put("delta.nes", e[0][1])
    put("echelle.nes", f[0][1])
    put("shared.bin", g[0][1])
    put("twin.nes", h[0][1])
    zipped("pair.zip", [("one.nes", i[0][1]), ("two.nes", j[0][1]), ("readme.txt", b"not a dump\n")])
    zipped("kept.zip", [("kw.nes", k[0][1]), ("z.nes", j[0][1])], b"a comment of its own")
    put("NESRen/Loose Right (U).nes", l[0][1])
    zipped("spread.zip", [("s1.bin", m[0][1])])
    put("s2.bin", m[1][1])
    zipped("NESRen/Not Torrent (U).zip", [("Not Torrent (U).nes", n[0][1])])
    put("clash.nes", o[0][1])
    put("NESRen/Clash (U).nes", dump(99, 100))
    put("unknown.bin", dump(100, 3000))
    os.symlink("alpha.nes", os.path.join(roms, "link to alpha.nes"))

    def esc(text):
        return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")

    with open(os.path.join(base, "NES.dat"), "w", encoding="utf-8") as dat:
        dat.write('<?xml version="1.0"?>\n<datafile>\n\t<header>\n\t\t<name>Nintendo - Made-up varied set</name>\n\t</header>\n')
        for name, cloneof, members in games:
            clone = ' cloneof="%s"' % esc(cloneof) if cloneof else ""
            dat.write('\t<game name="%s"%s>\n' % (esc(name), clone))
            for rom, data in members:
                dat.write('\t\t<rom name="%s" size="%d" crc="%08x"/>\n' % (esc(rom), len(data), zlib.crc32(data)))
            dat.write("\t</game>\n")
        dat.write("</datafile>\n")


if __name__ == "__main__":
    main()
