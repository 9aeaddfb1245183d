#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `shelfwarden-cli compare` against the shell pipeline that gives (nearly) the same sets:
# sort -f -u of each list, then join -i -v1 and -v2. Both run in the same UTF-8 locale, in
# turn, several rounds; prints the median of each, the ratio and our peak memory.
#
# Usage: bench/compare_vs_shell.sh [CLI] [NAMES] [ROUNDS]
#   CLI     the shelfwarden-cli to time (default build/src/cli/shelfwarden-cli)
#   NAMES   entries per list (default 1000000)
#   ROUNDS  rounds of both (default 3)
# BENCH_LOCALE picks the locale (default en_US.UTF-8).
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

ours() { "$cli" compare mine.txt his.txt --i-need ours-ineed.txt --he-needs ours-heneed.txt; }
shell() {
  local tab=$'\t'
  # Entries are the lines from the third on, without the CR of their CR LF.
  tail -n +3 mine.txt | tr -d '\r' | sort -f -u >a.sorted
  tail -n +3 his.txt | tr -d '\r' | sort -f -u >b.sorted
  # A tab as field separator makes the whole line the join field (names hold blanks). join -i
  # does not agree with sort -f's locale order, so it must not check the order (its sets are
  # then slightly wrong: the pipeline is a speed anchor, not a reference).
  join --nocheck-order -t "$tab" -i -v1 a.sorted b.sorted >shell-ineed.txt
  join --nocheck-order -t "$tab" -i -v2 a.sorted b.sorted >shell-heneed.txt
}

: >ours.times
: >shell.times
for _ in $(seq "$rounds"); do
  seconds ours >>ours.times
  seconds shell >>shell.times
done
t_ours=$(median <ours.times)
t_shell=$(median <shell.times)
rss=$(peak_mb "$cli" compare mine.txt his.txt)

echo "locale:            $LC_ALL"
echo "names per list:    $names"
echo "shelfwarden:       ${t_ours} s (median of $rounds), you need $(wc -l <ours-ineed.txt), he needs $(wc -l <ours-heneed.txt)"
echo "shell pipeline:    ${t_shell} s (median of $rounds), you need $(wc -l <shell-ineed.txt), he needs $(wc -l <shell-heneed.txt)"
awk -v a="$t_shell" -v b="$t_ours" 'BEGIN { printf "ratio shell/ours:  %.2f (above 1: shelfwarden is faster)\n", a / b }'
echo "shelfwarden peak memory: ${rss} MB"
