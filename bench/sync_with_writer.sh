#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Time a rename spends in sync calls (fsync, fdatasync, syncfs, sync_file_range, summed as
# strace -T counts them), on a quiet disk and while another program writes WRITER_MB megabytes
# to the same file system: the batches make only the tool's own files durable, so the ratio of
# the two should stay near 1 (goal: at most 1.3). The collection: ZIPS misnamed zips of KB
# kilobytes, each rebuilt under its game's name, so that every one is in a batch's sync. The
# writer's file lies in the work folder and is removed after each run. Give an older build
# beside the current one to compare.
#
# Usage: ZIPS=1000 KB=64 WRITER_MB=3072 ROUNDS=3 [TMP_DIR=DIR] bench/sync_with_writer.sh [AUDIT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zips=${ZIPS:-1000}
kb=${KB:-64}
writer_mb=${WRITER_MB:-3072}
rounds=${ROUNDS:-3}
[ $# -gt 0 ] || set -- "$here/../build/src/audit/shelfwarden-audit"
first=$(realpath "$1")
work=$(mktemp -d "${TMP_DIR:-$(dirname "$(dirname "$(dirname "$first")")")}/bench-sync.XXXXXX")
writer_pid=
trap '[ -n "$writer_pid" ] && kill "$writer_pid" 2>/dev/null; rm -rf "$work"' EXIT
. "$here/bench_common.sh"
command -v strace >/dev/null || { echo "strace is needed to count the time in sync calls" >&2; exit 1; }

python3 - "$work" "$zips" "$kb" <<'PY'
import os, random, sys, zipfile, zlib
work, zips, kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(os.path.join(work, "source"))
with open(os.path.join(work, "NES.dat"), "w") as dat:
    dat.write('clrmamepro ( name "Made-up test set" )\n')
    for i in range(zips):
        data = random.Random(i).randbytes(kb * 1024)
        with zipfile.ZipFile(os.path.join(work, "source", "odd%d.zip" % i), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("odd.nes", data)
        dat.write('game ( name "Game %d (U)" rom ( name "Game %d (U).nes" size %d crc %08x ) )\n' % (i, i, len(data), zlib.crc32(data)))
PY

# Seconds the run in $1 spent in sync calls, from strace's log $2.
sync_seconds() {
  awk -F'<' '/(fsync|fdatasync|syncfs|sync_file_range)\(/ && /<[0-9.]+>$/ { sub(/>$/, "", $NF); t += $NF } END { printf "%.3f\n", t }' "$1"
}

one_run() {
  local audit=$1 loaded=$2 run=$work/run
  rm -rf "$run" "$work/writer.bin"
  cp -a "$work/source" "$run"
  sync
  if [ "$loaded" = yes ]; then
    dd if=/dev/zero of="$work/writer.bin" bs=1M count="$writer_mb" status=none &
    writer_pid=$!
    sleep 1  # the writer's dirty pages pile up first
  fi
  (cd "$run" && HOME=$work XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/data \
    strace -f -qq -T -e trace=fsync,fdatasync,syncfs,sync_file_range -o "$work/trace" \
    "$audit" --system NES --dat "$work/NES.dat" --no-cache rename >/dev/null)
  sync_seconds "$work/trace"
  [ -z "${KEEP_TRACE:-}" ] || cp "$work/trace" "$KEEP_TRACE.$loaded"
  if [ -n "$writer_pid" ]; then
    kill "$writer_pid" 2>/dev/null || true
    wait "$writer_pid" 2>/dev/null || true
    writer_pid=
  fi
  rm -f "$work/writer.bin"
}

echo "$zips misnamed zips of $kb KB; the writer writes $writer_mb MB to $work" >&2
for audit in "$@"; do
  audit=$(realpath "$audit")
  quiet=() loaded=()
  for round in $(seq "$rounds"); do
    quiet+=("$(one_run "$audit" no)")
    loaded+=("$(one_run "$audit" yes)")
  done
  q=$(printf '%s\n' "${quiet[@]}" | median)
  l=$(printf '%s\n' "${loaded[@]}" | median)
  printf '%s\n  in sync calls: quiet %s s (%s), with the writer %s s (%s): %s x\n' "$audit" "$q" "${quiet[*]}" "$l" "${loaded[*]}" \
    "$(awk -v q="$q" -v l="$l" 'BEGIN { printf "%.2f", (q > 0 ? l / q : 0) }')"
done
