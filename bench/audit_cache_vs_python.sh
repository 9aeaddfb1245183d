#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The digest cache's benchmark, in one run over one made-up collection of FILES dumps of KB
# kilobytes (half of them zipped) whose DAT gives every SHA-1, so every byte is hashed:
#   - "list" with an empty digest cache against a one-process Python script doing the same
#     reading and hashing (audit_python_reference.py), wall and CPU seconds (target <= 0.7);
#   - "list" again over the unchanged collection, the cache filled (target <= 0.2 of the first);
#   - files/s and MB/s of both, with the page cache warm and, where this user may drop it,
#     dropped; the tool's peak memory.
# Each timing is the median of ROUNDS runs.
#
# Usage: bench/audit_cache_vs_python.sh [AUDIT] [FILES] [KB] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
files=${2:-2000}
kb=${3:-128}
rounds=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "making $files dumps of $kb KB (half zipped) in $work" >&2
python3 "$here/audit_make_mixed.py" "$work" "$files" "$kb"
export XDG_CACHE_HOME=$work/cache
run_audit=("$audit" --system NES --dat "$work/mixed.dat" list)
run_python=(python3 "$here/audit_python_reference.py" "$work/roms")
can_drop() { sync && echo 3 2>/dev/null >/proc/sys/vm/drop_caches; }

(cd "$work/roms" && "${run_audit[@]}" >/dev/null)
grep -q "^ You are missing 0 of $files known" "$work/roms/NESMiss.txt" || { echo "not every dump was found" >&2; exit 1; }

# ROUNDS runs of one case; prints the median wall seconds and the median CPU (user + system).
#   case: python | cold (the cache emptied before each run) | warm (the cache left as it is)
#   drop: drop the page cache before each run, or keep it
median_of() {
  local which=$1 drop=$2
  for _ in $(seq "$rounds"); do
    [ "$which" = cold ] && rm -rf "$XDG_CACHE_HOME"
    [ "$drop" = drop ] && can_drop
    if [ "$which" = python ]; then
      /usr/bin/time -f '%e %U %S' -o "$work/t" "${run_python[@]}" >/dev/null 2>&1
    else
      (cd "$work/roms" && /usr/bin/time -f '%e %U %S' -o "$work/t" "${run_audit[@]}" >/dev/null 2>&1)
    fi
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/t"
  done >"$work/runs"
  echo "$(cut -d' ' -f1 "$work/runs" | median) $(cut -d' ' -f2 "$work/runs" | median)"
}

mb=$(du -sm --apparent-size "$work/roms" | cut -f1)
read -r py_w py_c < <(median_of python keep)
read -r cold_w cold_c < <(median_of cold keep)
read -r warm_w warm_c < <(median_of warm keep)
peak_cold=$(rm -rf "$XDG_CACHE_HOME"; cd "$work/roms" && peak_mb "${run_audit[@]}")
peak_warm=$(cd "$work/roms" && peak_mb "${run_audit[@]}")

report() {  # label wall cpu
  awk -v l="$1" -v w="$2" -v c="$3" -v n="$files" -v m="$mb" \
    'BEGIN { printf "%-34s wall %7.3f s  cpu %7.3f s  %8.0f files/s  %7.1f MB/s\n", l, w, c, n / w, m / w }'
}
echo "collection: $files dumps, $mb MB, half zipped; page cache warm; median of $rounds"
report "python zipfile + hashlib" "$py_w" "$py_c"
report "audit list, empty cache" "$cold_w" "$cold_c"
report "audit list, cache filled" "$warm_w" "$warm_c"
awk -v a="$cold_w" -v b="$py_w" 'BEGIN { printf "first run / python   %.2f (target <= 0.70)\n", a / b }'
awk -v a="$warm_w" -v b="$cold_w" 'BEGIN { printf "second run / first   %.2f (target <= 0.20)\n", a / b }'
echo "peak memory: $peak_cold MB with an empty cache, $peak_warm MB with it filled"
if can_drop; then
  read -r py_w py_c < <(median_of python drop)
  read -r cold_w cold_c < <(median_of cold drop)
  read -r warm_w warm_c < <(median_of warm drop)
  echo "page cache dropped before each run:"
  report "python zipfile + hashlib" "$py_w" "$py_c"
  report "audit list, empty cache" "$cold_w" "$cold_c"
  report "audit list, cache filled" "$warm_w" "$warm_c"
else
  echo "page cache not dropped: /proc/sys/vm/drop_caches cannot be written here"
fi
