#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "list --1g1r" against a plain "list" on a DAT of GAMES games (titles in several regions,
# revisions, betas, hacks; no parents named, so the groups are inferred from the names) over a
# folder holding every tenth game: the cost of reading the names' tags, grouping and ranking.
# Prints the median wall and CPU of ROUNDS runs of each and the ratio (goal: at most 1.1).
#
# Usage: bench/list_1g1r_vs_list.sh [AUDIT]      GAMES=100000 ROUNDS=5
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
games=${GAMES:-100000}
rounds=${ROUNDS:-5}
work=$(mktemp -d -p "${WORKDIR:-$here/../build}")
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" "$games" <<'PY'
import os, random, sys, zlib
work, games = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.join(work, "roms"))
forms = ["(USA)", "(Europe)", "(Japan)", "(USA, Europe) (Rev 1)", "(Japan) (Beta)", "(World) [!]", "(E) [h1]", "(Germany) (En,De)"]
with open(os.path.join(work, "NES.dat"), "w") as dat:
    dat.write('<?xml version="1.0"?>\n<datafile>\n<header><name>Made-up big set</name></header>\n')
    for i in range(games):
        title, form = i // len(forms), forms[i % len(forms)]
        data = b"made-up dump %08d" % i
        dat.write('<game name="Title %06d %s"><rom name="g%06d.nes" size="%d" crc="%08x"/></game>\n'
                  % (title, form, i, len(data), zlib.crc32(data)))
        if i % 10 == 0:
            with open(os.path.join(work, "roms", "g%06d.nes" % i), "wb") as out:
                out.write(data)
    dat.write("</datafile>\n")
PY
cd "$work/roms"
timed() { /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1; awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/t"; }
: >"$work/plain"; : >"$work/one"
for _ in $(seq "$rounds"); do
  timed "$audit" --no-cache --system NES --dat "$work/NES.dat" list >>"$work/plain"
  timed "$audit" --no-cache --system NES --dat "$work/NES.dat" list --1g1r >>"$work/one"
done
pw=$(cut -d' ' -f1 "$work/plain" | median); pc=$(cut -d' ' -f2 "$work/plain" | median)
ow=$(cut -d' ' -f1 "$work/one" | median); oc=$(cut -d' ' -f2 "$work/one" | median)
echo "$games games, median of $rounds: list wall $pw s cpu $pc s   list --1g1r wall $ow s cpu $oc s"
awk -v a="$ow" -v b="$pw" -v c="$oc" -v d="$pc" 'BEGIN { printf "ratio wall %.2f cpu %.2f (goal: at most 1.1)\n", a / b, c / d }'
head -1 "$work/roms/NESMiss.txt"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
