#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times "rename" over a misnamed collection: ZIPS zips of one member of KB kilobytes each, every
# member misnamed, so every zip is rebuilt (read, written under its game's name, read back,
# synced). Each tool given is timed on a fresh copy of the same collection, the median of ROUNDS
# runs, with the digest cache off; give an older build beside the current one to see what a
# change to the writer (TorrentZip's level-9 deflate) costs.
#
# Usage: ZIPS=500 KB=256 ROUNDS=3 bench/audit_rebuild_time.sh AUDIT [AUDIT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zips=${ZIPS:-500}
kb=${KB:-256}
rounds=${ROUNDS:-3}
[ $# -gt 0 ] || set -- "$here/../build/src/audit/shelfwarden-audit"
first=$(realpath "$1")
work=$(mktemp -d "$(dirname "$(dirname "$(dirname "$first")")")/bench-rebuild.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "making $zips misnamed zips of $kb KB in $work" >&2
mkdir -p "$work/source"
python3 - "$work" "$zips" "$kb" <<'PY'
import random, sys, zipfile, zlib
work, zips, kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
games = []
for i in range(zips):
    rng = random.Random(i)
    # Half made-up noise, half repeated runs: a dump that compresses somewhat, as ROMs do.
    data = rng.randbytes(kb * 512) + bytes(rng.choice(b"\x00\xff\x20") for _ in range(64)) * (kb * 8)
    name = "Game %05d (U)" % i
    with zipfile.ZipFile(f"{work}/source/m{i:05d}.zip", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("dump.bin", data)
    games.append('<game name="%s"><description>g</description><rom name="%s.nes" size="%d" crc="%08x"/></game>'
                 % (name, name, len(data), zlib.crc32(data)))
with open(f"{work}/games.dat", "w") as dat:
    dat.write('<?xml version="1.0"?>\n<datafile><header><name>Bench</name></header>\n' + "\n".join(games) + "\n</datafile>\n")
PY

for audit in "$@"; do
  audit=$(realpath "$audit")
  for _ in $(seq "$rounds"); do
    rm -rf "$work/roms"
    cp -r "$work/source" "$work/roms"
    (cd "$work/roms" && seconds "$audit" --system NES --dat "$work/games.dat" --no-cache rename)
    [ "$(ls "$work/roms/NESRen" | wc -l)" = "$zips" ] || { echo "$audit: not every zip was rebuilt" >&2; exit 1; }
  done | median | awk -v a="$audit" -v n="$zips" -v kb="$kb" '{ printf "%s: rename of %d misnamed zips of %d KB: %.2f s (%.0f zips/s)\n", a, n, kb, $1, n / $1 }'
done
