#!/usr/bin/env bash
# Times shelfwarden-audit "list" over a made-up collection in which every dump needs its SHA-1
# (the DAT gives one for each ROM), LOOSE loose dumps and ZIPS zip archives of one dump each,
# KB KB per dump, against one Python process that does the same reading and hashing
# (zipfile + zlib.crc32 + hashlib.sha1 over every loose file and every member). Prints each
# side's median of ROUNDS runs with the files already in the page cache (ours a first run, its
# digest cache empty), and the ratio ours / Python
# (goal: at most 0.5), with how busy the tool kept the cores (its CPU over its wall time).
# Runs twice: dumps without a header, then the same with a 16-byte NES header against a DAT
# that gives the headered dumps (sizes, CRC32 and SHA-1 with the header), as a headered DAT
# does: there, one form of each dump can match, and only that one needs hashing.
#
# Usage: bench/audit_sha1_vs_python.sh [AUDIT] [LOOSE] [ZIPS] [KB] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
loose=${2:-1000}
zips=${3:-600}
kb=${4:-64}
rounds=${5:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

for headered in 0 1; do
rm -rf "$work/roms"
echo "making $loose loose dumps and $zips zips of $kb KB each in $work (headered: $headered)" >&2
mkdir "$work/roms"
python3 - "$work" "$loose" "$zips" "$kb" "$headered" <<'PY'
import hashlib, os, random, sys, zipfile, zlib
work, loose, zips, kb, headered = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1"
rng = random.Random(12)
games = []
for i in range(loose + zips):
    data = rng.randbytes(kb * 1024)
    if headered:
        data = b"NES\x1a" + bytes([2, 1]) + bytes(10) + data
    name = "Game %05d (U)" % i
    games.append((name, data))
    if i < loose:
        with open(os.path.join(work, "roms", "dump%05d.nes" % i), "wb") as f:
            f.write(data)
    else:
        with zipfile.ZipFile(os.path.join(work, "roms", "dump%05d.zip" % i), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("dump%05d.nes" % i, data)
with open(os.path.join(work, "NES.dat"), "w") as f:
    f.write('<?xml version="1.0"?>\n<datafile>\n<header><name>Made-up</name></header>\n')
    for name, data in games:
        f.write('<game name="%s"><rom name="%s.nes" size="%d" crc="%08x" sha1="%s"/></game>\n'
                % (name, name, len(data), zlib.crc32(data), hashlib.sha1(data).hexdigest()))
    f.write("</datafile>\n")
PY

cat >"$work/hash_all.py" <<'PY'
# Reads every dump of the folder as the audit does: size, CRC32 and SHA-1 of each loose file
# and of each member of each zip, streamed in 1 MB pieces.
import hashlib, os, sys, zipfile, zlib
def digest(stream):
    crc, sha, size = 0, hashlib.sha1(), 0
    while True:
        piece = stream.read(1 << 20)
        if not piece:
            return size, crc, sha.hexdigest()
        size += len(piece)
        crc = zlib.crc32(piece, crc)
        sha.update(piece)
count = 0
for name in sorted(os.listdir(sys.argv[1])):
    path = os.path.join(sys.argv[1], name)
    if name.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                with z.open(info) as member:
                    digest(member)
                    count += 1
    else:
        with open(path, "rb") as f:
            digest(f)
            count += 1
print(count)
PY

# A first run: the digest cache empty (it is written, as a first run writes it).
ours() { rm -rf "$work/cache"; (cd "$work/roms" && XDG_CACHE_HOME=$work/cache "$audit" --system NES --dat "$work/NES.dat" list); }
python_hash() { python3 "$work/hash_all.py" "$work/roms"; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
ours >/dev/null
python_hash >/dev/null
grep -q "^ You are missing 0 of $((loose + zips)) known" "$work/roms/NESMiss.txt" || { echo "not every dump was found" >&2; exit 1; }
rm -f "$work/roms/NESHave.txt" "$work/roms/NESMiss.txt"

time_median() { for _ in $(seq "$rounds"); do seconds "$@"; done | median; }
t_ours=$(time_median ours)
t_python=$(time_median python_hash)
rm -rf "$work/cache"
(cd "$work/roms" && XDG_CACHE_HOME=$work/cache /usr/bin/time -f '%e %U %S' -o "$work/t" "$audit" --system NES --dat "$work/NES.dat" list >/dev/null 2>&1)
busy=$(awk '{ printf "%.2f", ($2 + $3) / $1 }' "$work/t")
awk -v a="$t_ours" -v b="$t_python" -v l="$loose" -v z="$zips" -v k="$kb" -v h="$headered" -v busy="$busy" \
  'BEGIN { printf "list with SHA-1%s  %d loose + %d zipped dumps of %d KB   shelfwarden-audit %7.3f s   python zipfile+hashlib %7.3f s   ratio ours/python %.2f   (ours kept %s cores busy)\n", (h ? ", headered DAT" : ""), l, z, k, a, b, a / b, busy }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
