#!/usr/bin/env bash
# A collection of a full set's size: FILES small dumps of KB kilobytes (every second one
# zipped, the rest loose) and a DAT of FILES games giving every SHA-1, against the same made
# of SMALL files. Prints, each the median of ROUNDS runs of "scan" (the Scan, Have and Miss
# reports written):
#   - the first run (digest cache empty): CPU (user + sys) and wall time per file at both sizes
#     and their ratio (goal: at most 1.3, no superlinear step);
#   - the second run (digest cache filled) of the big collection (goal: at most 2 s);
#   - the peak memory of both runs of the big collection (goal: at most 300 MB);
#   - with BASE=path/to/an-older/shelfwarden-audit, whether its reports are the same bytes.
#
# Usage: bench/audit_100k_files.sh [AUDIT]      FILES=100000 SMALL=2000 KB=2 ROUNDS=3 BASE=...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
files=${FILES:-100000}
small=${SMALL:-2000}
kb=${KB:-2}
rounds=${ROUNDS:-3}
base=${BASE:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in "$small" "$files"; do
  echo "making $n dumps of $kb KB (half zipped) and a DAT of $n games" >&2
  python3 "$here/audit_make_mixed.py" "$work/c$n" "$n" "$kb"
done

# run N CACHE: one "scan" of the collection of N dumps; prints "wall cpu peakMB".
run() {
  (cd "$work/c$1/roms" && XDG_CACHE_HOME=$2 /usr/bin/time -f '%e %U %S %M' -o "$work/t" \
    "$audit" --system NES --dat "$work/c$1/mixed.dat" scan >/dev/null 2>&1)
  awk '{ printf "%.3f %.3f %.0f\n", $1, $2 + $3, $4 / 1024 }' "$work/t"
}
# first N: ROUNDS runs with an empty cache; second N: ROUNDS runs with the cache of a first run.
first() { for _ in $(seq "$rounds"); do rm -rf "$work/cache"; run "$1" "$work/cache"; done; }
second() { rm -rf "$work/cache"; run "$1" "$work/cache" >/dev/null; for _ in $(seq "$rounds"); do run "$1" "$work/cache"; done; }
col() { awk -v c="$1" '{ print $c }' "$2" | median; }
peak() { awk 'BEGIN { m = 0 } $3 > m { m = $3 } END { print m }' "$1"; }

for n in "$small" "$files"; do
  first "$n" >"$work/first$n"
  grep -q "^ You are missing 0 of $n known" "$work/c$n/roms/NESMiss.txt" || { echo "not every dump of $n was found" >&2; exit 1; }
done
second "$files" >"$work/second"

awk -v sw="$(col 1 "$work/first$small")" -v sc="$(col 2 "$work/first$small")" -v bw="$(col 1 "$work/first$files")" \
    -v bc="$(col 2 "$work/first$files")" -v s="$small" -v b="$files" 'BEGIN {
  printf "first run   %6d files: wall %7.3f s  cpu %7.3f s   %6.1f us cpu/file\n", s, sw, sc, sc / s * 1e6
  printf "first run   %6d files: wall %7.3f s  cpu %7.3f s   %6.1f us cpu/file\n", b, bw, bc, bc / b * 1e6
  printf "per-file ratio %d / %d: cpu %.2f  wall %.2f (goal: at most 1.3)\n", b, s, (bc / b) / (sc / s), (bw / b) / (sw / s) }'
printf 'second run  %6d files: wall %7.3f s  cpu %7.3f s (goal: at most 2 s)\n' "$files" "$(col 1 "$work/second")" "$(col 2 "$work/second")"
printf 'peak memory %6d files: first run %s MB, second run %s MB (goal: at most 300)\n' "$files" "$(peak "$work/first$files")" "$(peak "$work/second")"

if [ -n "$base" ]; then
  for n in "$small" "$files"; do
    mkdir -p "$work/ours$n"
    cp "$work/c$n/roms/"NES*.txt "$work/ours$n/"
    (cd "$work/c$n/roms" && XDG_CACHE_HOME=$work/basecache "$base" --system NES --dat "$work/c$n/mixed.dat" scan >/dev/null 2>&1)
    same=yes
    for f in "$work/ours$n/"NES*.txt; do cmp -s "$f" "$work/c$n/roms/$(basename "$f")" || same="no ($(basename "$f") differs)"; done
    echo "reports of $n files the same bytes as BASE's: $same"
  done
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
