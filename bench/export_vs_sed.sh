#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `shelfwarden-cli export` of a 1,000,000-name Miss list with the category layout
# (49 categories) against sed doing the same string replacement (blanks to the SEP character,
# the server directory before each name, the extension and CR LF after it, the header skipped).
# Both run in turn, several rounds; prints the median of each and the ratio.
#
# Usage: bench/export_vs_sed.sh [CLI] [NAMES] [ROUNDS]
#   CLI     the shelfwarden-cli to time (default build/src/cli/shelfwarden-cli)
#   NAMES   entries of the list (default 1000000)
#   ROUNDS  rounds of both (default 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-$here/../build/src/cli/shelfwarden-cli}")
names=${2:-1000000}
rounds=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"
use_locale "${BENCH_LOCALE:-en_US.UTF-8}"

python3 "$here/make_misslists.py" "$work" "$names"
cd "$work"
# A section of 49 categories keyed on words the names hold, a few with a star, as such files have.
{
  printf '[Nes]\r\n# made-up categories\r\n'
  i=0
  for w in Adventure Arcade Battle Blaster Bomber Castle Champion Chase Circuit Cosmic Crystal Dragon \
           Dungeon Eagle Empire Fighter Fortress Galaxy Ghost Hero Island Jungle Kart Knight Labyrinth \
           Legend Mage Maze Metal Monster Ninja Ocean Phantom Pinball Pirate Puzzle Quest Racer Rally \
           Robot Rocket Samurai Shadow Soccer Space Tank Tennis Wizard Zone; do
    i=$((i + 1))
    if [ $((i % 10)) -eq 0 ]; then key="$w*(J)"; else key=$w; fi
    printf '%s:Cat%02d\\%s;comment\r\n' "$key" "$i" "$w"
  done
  printf '[SNES]\r\nKart:Karts\r\n'
} >Daviinfo.cfg

ours() { "$cli" export --client bpftp --server-dir /roms/nes/ --sep _ --categories Daviinfo.cfg mine.txt ours.txt; }
# The same replacement without the lookup; the CR before the line end is kept, as the list has CR LF.
sedrun() { sed -e '1,2d' -e 's/ /_/g' -e 's|^|/roms/nes/|' -e 's|\r$|.zip\r|' mine.txt >sed.txt; }

: >ours.times
: >sed.times
for _ in $(seq "$rounds"); do
  seconds ours >>ours.times
  seconds sedrun >>sed.times
done
t_ours=$(median <ours.times)
t_sed=$(median <sed.times)
rss=$(peak_mb "$cli" export --client bpftp --server-dir /roms/nes/ --sep _ --categories Daviinfo.cfg mine.txt ours.txt)

echo "names:             $names, $(grep -c ':Cat' Daviinfo.cfg) categories in the section"
echo "shelfwarden:       ${t_ours} s (median of $rounds), $(wc -l <ours.txt) lines, $(grep -c '/Cat' ours.txt) in a category"
echo "sed:               ${t_sed} s (median of $rounds), $(wc -l <sed.txt) lines"
awk -v a="$t_ours" -v b="$t_sed" 'BEGIN { printf "ratio ours/sed:    %.2f (the target is at most 3)\n", a / b }'
echo "shelfwarden peak memory: ${rss} MB"
