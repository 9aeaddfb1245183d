#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The reference "add" is measured against: one process that brings the downloads of FOLDER
into the ROM folders of several systems at once, as a plain script would. It walks FOLDER
(recursively), reads every loose file and every member of its zips once, hashes each with
CRC32 and SHA-1 (zlib + hashlib), and looks the digest up in every system's DAT (size, CRC32
and SHA-1). A loose dump a DAT knows is written to ROMDIR/SHORTRen/ROM (the DAT's file name),
a zipped one as a new zip ROMDIR/SHORTRen/GAME.zip holding it under its DAT name (zipfile,
deflate at level 9); a game whose file is there already is left alone. One os.sync() at the
end. Prints how many dumps each system received.

Usage: audit_add_python_reference.py FOLDER SHORT:DAT:ROMDIR...
"""
import hashlib
import os
import sys
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib


def read_dat(path):
    """(size, crc, sha1) -> (game, rom file name) for every rom of the DAT."""
    known = {}
    for _, element in ElementTree.iterparse(path):
        if element.tag != "game":
            continue
        for rom in element.iter("rom"):
            key = (int(rom.get("size")), rom.get("crc").lower(), rom.get("sha1").lower())
            known.setdefault(key, (element.get("name"), rom.get("name")))
        element.clear()
    return known


def key_of(data):
    return len(data), "%08x" % zlib.crc32(data), hashlib.sha1(data).hexdigest()


def main():
    folder = sys.argv[1]
    systems = []
    for arg in sys.argv[2:]:
        short, dat, romdir = arg.split(":", 2)
        out = os.path.join(romdir, short + "Ren")
        os.makedirs(out, exist_ok=True)
        systems.append((short, read_dat(dat), out))
    added = {short: 0 for short, _, _ in systems}

    def bring(data, zipped):
        key = key_of(data)
        for short, known, out in systems:
            if key not in known:
                continue
            game, rom = known[key]
            target = os.path.join(out, game + ".zip" if zipped else rom)
            if os.path.exists(target):
                continue
            if zipped:
                with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
                    z.writestr(rom, data)
            else:
                with open(target, "wb") as f:
                    f.write(data)
            added[short] += 1

    for top, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(top, name)
            if name.lower().endswith(".zip"):
                with zipfile.ZipFile(path) as z:
                    for info in z.infolist():
                        if not info.is_dir():
                            bring(z.read(info), True)
            else:
                with open(path, "rb") as f:
                    bring(f.read(), False)
    os.sync()
    print(" ".join("%s: %d added" % (short, n) for short, n in added.items()))


if __name__ == "__main__":
    main()
