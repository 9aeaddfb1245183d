#!/usr/bin/env bash
# Peak memory of an archive rebuild whose archive holds a member of GIB gibibytes: a zip of a
# misnamed dump and GIB GiB of zeros. "rename" writes the dump out into its game's zip and
# rewrites the original with the zeros left in it, so every byte of the big member streams
# through inflate, deflate at level 9 and the read-back. The target: the tool's peak resident
# memory stays under LIMIT MB (default 100), whatever the member's size. Prints the peak and the
# wall time, and fails when the peak is over the limit or a byte went missing.
#
# Usage: bench/audit_archive_memory.sh [AUDIT] [GIB] [LIMIT_MB]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
gib=${2:-3}
limit=${3:-100}
# Several GiB of scratch space: under the build directory, never in the source tree.
scratch=$(dirname "$(dirname "$(dirname "$audit")")")
work=$(mktemp -d "$scratch/bench-archive-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "making a zip of a dump and $gib GiB of zeros in $work" >&2
mkdir -p "$work/roms"
python3 - "$work" "$gib" <<'EOF'
import random, sys, zipfile, zlib
work, gib = sys.argv[1], int(sys.argv[2])
dump = random.Random(5).randbytes(65536)
with zipfile.ZipFile(f"{work}/roms/odd name.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("dump.bin", dump)
    chunk = bytes(1 << 20)
    with z.open("zeros.bin", "w", force_zip64=True) as member:
        for _ in range(gib * 1024):
            member.write(chunk)
crc = zlib.crc32(dump)
with open(f"{work}/big.dat", "w") as dat:
    dat.write('<?xml version="1.0"?>\n<datafile><header><name>Bench</name></header>\n'
              f'<game name="Bench Game (U)"><description>b</description>'
              f'<rom name="Bench Game (U).nes" size="{len(dump)}" crc="{crc:08x}"/></game>\n</datafile>\n')
EOF

export XDG_CACHE_HOME=$work/cache
start=$(date +%s%N)
peak=$(cd "$work/roms" && peak_mb "$audit" --system NES --dat "$work/big.dat" --no-cache rename)
end=$(date +%s%N)
wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')

[ -f "$work/roms/NESRen/Bench Game (U).zip" ] || { echo "the game was not written out" >&2; exit 1; }
left=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).getinfo("zeros.bin").file_size)' "$work/roms/odd name.zip")
[ "$left" = $((gib * 1024 * 1024 * 1024)) ] || { echo "the big member did not stay whole ($left bytes)" >&2; exit 1; }

echo "rename over a $gib GiB member: peak ${peak} MB (limit ${limit} MB), ${wall} s"
[ "$peak" -lt "$limit" ] || { echo "over the limit" >&2; exit 1; }
