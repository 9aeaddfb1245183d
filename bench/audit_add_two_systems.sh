#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An add of new downloads into two systems' empty collections: FILES made-up dumps of KB
# kilobytes in nested folders, half NES games (every third one zipped, the others loose .nes),
# half SNES games (loose .sfc), with a DAT of each system beside its tool in a demo shelf
# (shelfwarden-audit --make-demo, its ROM folders emptied). Measures, each on empty ROM folders,
# the median wall and CPU of ROUNDS runs of
#   1. "add --shelf" with only NES located (SNES's toolpath "unset" in settings.ini),
#   2. "add --shelf" with both located; the ratio 2/1 (goal: at most 1.2, the downloads read
#      once whatever the number of systems),
#   3. one Python process doing the same for both systems (bench/audit_add_python_reference.py:
#      every file read once, CRC32 and SHA-1, both DATs looked up, loose dumps written,
#      zipped ones as new zips at deflate level 9, one os.sync() at the end); the ratio 2/3
#      (goal: at most 0.5).
# Then says whether 2 and 3 leave the same file names in the ROM folders (the lists the tool
# writes beside its dumps, SHORTHave/Miss/Log.txt, left out; the zips' bytes may differ).
# The downloads are read from the page cache in every run; the digest cache starts empty.
#
# Usage: bench/audit_add_two_systems.sh [AUDIT]      FILES=3000 KB=64 ROUNDS=3
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
files=${FILES:-3000}
kb=${KB:-64}
rounds=${ROUNDS:-3}
# The collections must be on the disk being measured, not in a memory file system: under the build folder.
work=$(mktemp -d -p "${WORKDIR:-$here/../build}")
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/audit_make_add_two.py" "$work" "$files" "$kb"
"$audit" --make-demo "$work/demo" >/dev/null
cp "$work/NES.dat" "$work/SNES.dat" "$work/demo/tools/"
cp "$work/demo/settings.ini" "$work/settings.both"
# The same settings with SNES's toolpath "unset": a record is exe[20], shortname[5],
# toolpath[260], romdir[260], after the 5-byte header.
python3 - "$work/settings.both" "$work/settings.nes" SNES <<'PY'
import sys
source, target, short = sys.argv[1], sys.argv[2], sys.argv[3].encode()
b = bytearray(open(source, "rb").read())
header, size, done = 5, 545, 0
for at in range(header, len(b) - size + 1, size):
    if bytes(b[at + 20:at + 25]).split(b"\0")[0] == short:
        b[at + 25:at + 285] = b"unset".ljust(260, b"\0")
        done += 1
if done != 1:
    sys.exit("no record of %s in %s" % (short.decode(), source))
open(target, "wb").write(b)
PY

fresh() {  # fresh SETTINGS: empty ROM folders, no digest cache, no list of unknown files
  rm -rf "$work/demo/roms/NES" "$work/demo/roms/SNES" "$work/cache" "$work/incoming/ShelfUnknown.txt"
  mkdir -p "$work/demo/roms/NES" "$work/demo/roms/SNES"
  cp "$work/settings.$1" "$work/demo/settings.ini"
  sync
}
timed() {  # timed CMD...: "wall cpu" of the command
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >"$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/t"
}
add() { timed env XDG_CACHE_HOME="$work/cache" "$audit" add --shelf "$work/demo" "$work/incoming"; }
names() {  # the file names left in the ROM folders, the tool's own lists left out
  (cd "$work/demo/roms" && find . -type f ! -name '*Have.txt' ! -name '*Miss.txt' ! -name '*Log.txt' -printf '%P\n' | LC_ALL=C sort)
}

# Only NES located: the dry run must have no SNES lines.
fresh nes
if "$audit" add --shelf "$work/demo" --dry-run "$work/incoming" | grep -q 'SNES'; then
  echo "SNES is still used with its toolpath unset" >&2; exit 1
fi

: >"$work/one"; : >"$work/both"; : >"$work/py"
for _ in $(seq "$rounds"); do
  fresh nes; add >>"$work/one"
  one_said=$(tail -n 1 "$work/out")
  fresh both; add >>"$work/both"
  both_said=$(tail -n 1 "$work/out")
  names >"$work/names.ours"
  fresh both
  timed python3 "$here/audit_add_python_reference.py" "$work/incoming" \
    "NES:$work/NES.dat:$work/demo/roms/NES" "SNES:$work/SNES.dat:$work/demo/roms/SNES" >>"$work/py"
  py_said=$(tail -n 1 "$work/out")
  names >"$work/names.py"
done
col() { awk -v c="$1" '{ print $c }' "$2" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ow=$(col 1 "$work/one"); oc=$(col 2 "$work/one")
bw=$(col 1 "$work/both"); bc=$(col 2 "$work/both")
pw=$(col 1 "$work/py"); pc=$(col 2 "$work/py")
echo "$files downloads of $kb KB ($((files / 2)) NES, $(( (files / 2 + 2) / 3 )) of them zipped; $((files - files / 2)) SNES), median of $rounds rounds:"
printf '  1. add, NES only:      wall %7.3f s  cpu %7.3f s   (%s)\n' "$ow" "$oc" "$one_said"
printf '  2. add, NES and SNES:  wall %7.3f s  cpu %7.3f s   (%s)\n' "$bw" "$bc" "$both_said"
printf '  3. python, both:       wall %7.3f s  cpu %7.3f s   (%s)\n' "$pw" "$pc" "$py_said"
rw=$(ratio "$bw" "$ow"); rc=$(ratio "$bc" "$oc")
printf 'both / one system: wall %s cpu %s (goal: at most 1.2): %s\n' "$rw" "$rc" \
  "$(awk -v r="$rw" 'BEGIN { print (r <= 1.2 ? "met" : "NOT met") }')"
rw=$(ratio "$bw" "$pw"); rc=$(ratio "$bc" "$pc")
printf 'both-systems add / python: wall %s cpu %s (goal: at most 0.5): %s\n' "$rw" "$rc" \
  "$(awk -v r="$rw" 'BEGIN { print (r <= 0.5 ? "met" : "NOT met") }')"
if cmp -s "$work/names.ours" "$work/names.py"; then
  echo "same $(wc -l <"$work/names.ours") file names in the ROM folders after the add and after python"
else
  echo "DIFFERENT file names in the ROM folders: add $(wc -l <"$work/names.ours"), python $(wc -l <"$work/names.py"):"
  diff "$work/names.ours" "$work/names.py" | head -n 10
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
