#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# How long a stop takes to land: the time from SIGTERM to the tool's exit, in each phase of a
# rename, the median of ROUNDS runs, each on a fresh copy of its collection:
#   dat      reading a clrmamepro text DAT of GAMES games (the signal once the parse is under way)
#   datxml   reading a Logiqx XML DAT of GAMES games (the signal while it is read and parsed)
#   hashing  hashing one loose file of HASH_MB megabytes
#   member   writing a zip member of MEMBER_MB megabytes (deflated anew at level 9)
#   applying renaming LOOSE misnamed dumps
#   settling rewriting ZIPS originals that keep a member of 2 MB each
# Every run must end with status 5; the goal is under 0.25 s in every phase.
#
# Usage: ROUNDS=3 [TMP_DIR=DIR] bench/stop_latency.sh [AUDIT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${ROUNDS:-3}
games=${GAMES:-1000000}
hash_mb=${HASH_MB:-2048}
member_mb=${MEMBER_MB:-300}
loose=${LOOSE:-3000}
zips=${ZIPS:-200}
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
# In the build folder of the tool timed, or in TMP_DIR when given.
work=$(mktemp -d "${TMP_DIR:-$(dirname "$(dirname "$(dirname "$audit")")")}/bench-stop.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

# Each collection once, in $work/NAME (the DAT as NAME.dat beside it).
python3 - "$work" "$games" "$member_mb" "$loose" "$zips" <<'PY'
import os, random, sys, zipfile, zlib
work, games, member_mb, loose, zips = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
def rom(name, data):
    return 'game ( name "%s" rom ( name "%s.nes" size %d crc %08x ) )\n' % (name, name, len(data), zlib.crc32(data))
def folder(name):
    os.makedirs(os.path.join(work, name), exist_ok=True)
    return os.path.join(work, name)
head = 'clrmamepro ( name "Made-up test set" )\n'
# dat: a DAT of many games, a folder of one dump.
d = folder("dat")
with open(os.path.join(d, "one.nes"), "wb") as f: f.write(b"x" * 700)
with open(os.path.join(work, "dat.dat"), "w") as f:
    f.write(head)
    for g in range(games):
        f.write('game ( name "Game %d (U)" rom ( name "Game %d (U).nes" size %d crc %08x ) )\n' % (g, g, 1000 + g % 5000, (g * 2654435761) & 0xffffffff))
# datxml: the same as a Logiqx XML DAT.
os.symlink("dat", os.path.join(work, "datxml"))
with open(os.path.join(work, "datxml.dat"), "w") as f:
    f.write('<?xml version="1.0"?>\n<datafile><header><name>Made-up test set</name></header>\n')
    for g in range(games):
        f.write('<game name="Game %d (U)"><rom name="Game %d (U).nes" size="%d" crc="%08x"/></game>\n' % (g, g, 1000 + g % 5000, (g * 2654435761) & 0xffffffff))
    f.write('</datafile>\n')
# member: one stored zip holding a big made-up member and a small one.
d = folder("member")
rng = random.Random(1)
# Made-up noise, in chunks: one call cannot make more than a few hundred megabytes.
big = b"".join(rng.randbytes(1 << 20) for _ in range(member_mb))
small = rng.randbytes(5000)
with zipfile.ZipFile(os.path.join(d, "pair.zip"), "w", zipfile.ZIP_STORED) as z:
    z.writestr("big.nes", big)
    z.writestr("small.nes", small)
with open(os.path.join(work, "member.dat"), "w") as f:
    f.write(head + rom("Big (U)", big) + rom("Small (U)", small))
del big
# applying: many misnamed loose dumps.
d = folder("applying")
with open(os.path.join(work, "applying.dat"), "w") as f:
    f.write(head)
    for i in range(loose):
        data = random.Random(100 + i).randbytes(4096)
        with open(os.path.join(d, "dump%d.nes" % i), "wb") as g: g.write(data)
        f.write(rom("Loose %d (U)" % i, data))
# settling: zips of a game and a 2 MB file no DAT knows: each original is rewritten with what stays.
d = folder("settling")
with open(os.path.join(work, "settling.dat"), "w") as f:
    f.write(head)
    for i in range(zips):
        r = random.Random(10000 + i)
        data, extra = r.randbytes(8192), r.randbytes(2 << 20)
        with zipfile.ZipFile(os.path.join(d, "old%d.zip" % i), "w", zipfile.ZIP_STORED) as z:
            z.writestr("game.nes", data)
            z.writestr("extra.bin", extra)
        f.write(rom("Zipped %d (E)" % i, data))
PY
# hashing: one sparse file of the size of the DAT's only ROM.
mkdir -p "$work/hashing"
truncate -s "${hash_mb}M" "$work/hashing/big.nes"
printf 'clrmamepro ( name "Made-up test set" )\ngame ( name "Big (U)" rom ( name "Big (U).nes" size %d crc 12345678 ) )\n' \
  $((hash_mb << 20)) > "$work/hashing.dat"

catches_term() {
  local mask
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( (0x$mask >> 14) & 1 ))
}
has_open() { ls -l "/proc/$1/fd" 2>/dev/null | grep -qF -- "$2"; }
# Waits until the phase is under way in process $2; false when the tool ended first.
under_way() {
  local phase=$1 pid=$2 run=$3
  while kill -0 "$pid" 2>/dev/null; do
    case $phase in
      dat) catches_term "$pid" && { sleep 0.3; return 0; } ;;
      datxml) catches_term "$pid" && { sleep 0.1; return 0; } ;;
      hashing) has_open "$pid" "$run/big.nes" && { sleep 0.2; return 0; } ;;
      member) compgen -G "$run/NESRen/.Big (U).zip.swtmp-*" >/dev/null && { sleep 0.3; return 0; } ;;
      applying) [ "$(ls "$run/NESRen" 2>/dev/null | wc -l)" -gt $((loose / 4)) ] && return 0 ;;
      settling) [ "$(ls "$run/NESRen" 2>/dev/null | wc -l)" -ge "$zips" ] && { sleep 0.5; return 0; } ;;
    esac
    sleep 0.002
  done
  return 1
}

for phase in dat datxml hashing member applying settling; do
  times=()
  for round in $(seq "$rounds"); do
    run=$work/run
    rm -rf "$run"
    cp -a "$work/$phase/." "$run"
    (cd "$run" && HOME=$work XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/data \
      exec "$audit" --system NES --dat "$work/$phase.dat" --no-cache rename >/dev/null 2>&1) &
    pid=$!
    if ! under_way "$phase" "$pid" "$run"; then
      wait "$pid" || true
      echo "$phase: the run ended before the phase was reached" >&2
      continue
    fi
    start=$(date +%s%N)
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    end=$(date +%s%N)
    [ "$status" -eq 5 ] || echo "$phase: ended with status $status, not 5" >&2
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')")
  done
  [ ${#times[@]} -gt 0 ] || continue
  printf '%-9s SIGTERM to exit: median %s s (runs: %s)\n' "$phase" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}"
done
