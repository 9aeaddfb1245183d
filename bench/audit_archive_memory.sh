#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory of archive rebuilds whose archive holds a member of GIB gibibytes, in two cases:
#   zip: a zip of a misnamed dump and GIB GiB of zeros. "rename" writes the dump out into its
#        game's zip and rewrites the original with the zeros left in it, so every byte of the
#        big member streams through inflate, deflate at level 9 and the read-back;
#   7z:  a solid 7z of GIB GiB of zeros and then a dump, both ROMs of one game whose zip takes
#        the dump first: the zeros are spilled to a file beside the target on the way, then
#        deflated into the zip (libarchive through Python's ctypes makes the 7z).
# The target: the tool's peak resident memory stays under LIMIT MB (default 100), whatever the
# member's size. Prints the peak and the wall time of each case, and fails when a peak is over
# the limit or a byte went missing.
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

echo "making a zip and a 7z of a dump and $gib GiB of zeros in $work" >&2
mkdir -p "$work/zip" "$work/7z"
python3 "$here/audit_make_big_archives.py" "$work" "$gib"

export XDG_CACHE_HOME=$work/cache
failed=0
for kind in zip 7z; do
  start=$(date +%s%N)
  peak=$(cd "$work/$kind" && peak_mb "$audit" --system NES --dat "$work/$kind.dat" --no-cache rename)
  end=$(date +%s%N)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  [ -f "$work/$kind/NESRen/Bench Game (U).zip" ] || { echo "$kind: the game was not written out" >&2; exit 1; }
  if [ "$kind" = zip ]; then
    archive="$work/zip/odd name.zip" member=zeros.bin
  else
    archive="$work/7z/NESRen/Bench Game (U).zip" member="Bench Game (U) (b).nes"
    if ls -A "$work/7z/NESRen" | grep -q swspill; then echo "7z: a spilled member was left behind" >&2; exit 1; fi
  fi
  left=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2]).file_size)' "$archive" "$member")
  [ "$left" = $((gib * 1024 * 1024 * 1024)) ] || { echo "$kind: the big member is not whole ($left bytes)" >&2; exit 1; }
  echo "$kind: rename over a $gib GiB member: peak ${peak} MB (limit ${limit} MB), ${wall} s"
  [ "$peak" -lt "$limit" ] || { echo "$kind: over the limit" >&2; failed=1; }
done
exit "$failed"
