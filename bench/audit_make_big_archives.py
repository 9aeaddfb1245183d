# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the archives of audit_archive_memory.sh in WORK: zip/odd name.zip (a made-up dump and
GIB GiB of zeros) with zip.dat naming the dump, and 7z/odd name.7z (the zeros, then the dump;
written through libarchive with ctypes) with 7z.dat giving one game of both.

Usage: audit_make_big_archives.py WORK GIB
"""
import ctypes
import random
import sys
import zipfile
import zlib

work, gib = sys.argv[1], int(sys.argv[2])
dump = random.Random(5).randbytes(65536)
chunk = bytes(1 << 20)

with zipfile.ZipFile(f"{work}/zip/odd name.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("dump.bin", dump)
    with z.open("zeros.bin", "w", force_zip64=True) as member:
        for _ in range(gib * 1024):
            member.write(chunk)

zeros_crc = 0
for _ in range(gib * 1024):
    zeros_crc = zlib.crc32(chunk, zeros_crc)
crc = zlib.crc32(dump)
head = '<?xml version="1.0"?>\n<datafile><header><name>Bench</name></header>\n'
with open(f"{work}/zip.dat", "w") as dat:
    dat.write(head + '<game name="Bench Game (U)"><description>b</description>'
              f'<rom name="Bench Game (U).nes" size="{len(dump)}" crc="{crc:08x}"/></game>\n</datafile>\n')
with open(f"{work}/7z.dat", "w") as dat:
    dat.write(head + '<game name="Bench Game (U)"><description>b</description>'
              f'<rom name="Bench Game (U) (a).nes" size="{len(dump)}" crc="{crc:08x}"/>'
              f'<rom name="Bench Game (U) (b).nes" size="{gib << 30}" crc="{zeros_crc:08x}"/></game>\n</datafile>\n')

la = ctypes.CDLL("libarchive.so.13")
la.archive_write_new.restype = ctypes.c_void_p
la.archive_entry_new.restype = ctypes.c_void_p
la.archive_error_string.restype = ctypes.c_char_p
la.archive_write_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
archive = ctypes.c_void_p(la.archive_write_new())


def check(rc):
    if rc != 0:
        raise SystemExit(la.archive_error_string(archive))


def add(name, size, chunks):
    entry = ctypes.c_void_p(la.archive_entry_new())
    la.archive_entry_set_pathname(entry, name)
    la.archive_entry_set_size(entry, ctypes.c_int64(size))
    la.archive_entry_set_filetype(entry, 0o100000)
    la.archive_entry_set_perm(entry, 0o644)
    check(la.archive_write_header(archive, entry))
    for c in chunks:
        la.archive_write_data(archive, c, len(c))
    la.archive_entry_free(entry)


check(la.archive_write_set_format_7zip(archive))
check(la.archive_write_set_format_option(archive, b"7zip", b"compression", b"deflate"))
check(la.archive_write_open_filename(archive, f"{work}/7z/odd name.7z".encode()))
add(b"zeros.bin", gib << 30, (chunk for _ in range(gib * 1024)))
add(b"dump.bin", len(dump), [dump])
check(la.archive_write_close(archive))
la.archive_write_free(archive)
