#!/usr/bin/env bash
# The reshow pass (filter --reshow VIEW) against sort -f of the same report, CPU time (user +
# sys, from GNU time) in C.UTF-8, on reports of several shapes of LINES lines each: short names
# from a small vocabulary sharing long prefixes, long names, many tags, non-ASCII names, and the
# vocabulary's lines already in order and in reverse order. The view is the report after
# hiding bad dumps, as in the window. Each pair (ours, then sort) runs ROUNDS times; prints the
# median CPU of each side and the median of the pairs' ratios (goal: at most 0.5, no shape
# above 0.7), and the load average before and after.
#
# With BASE=path/to/an-older/shelfwarden-cli, also checks that both give the same bytes, or
# the same lines with only lines equal but for letter case in another order (equal lines now
# keep the view's order; an older build may have left them in any order).
#
#   bench/reshow_vs_sort.sh [CLI]        LINES=1000000 ROUNDS=3 BASE=...
set -euo pipefail -f
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-$here/../build/src/cli/shelfwarden-cli}")
lines=${LINES:-1000000}
rounds=${ROUNDS:-3}
base=${BASE:-}
[ -x "$cli" ] || { echo "no shelfwarden-cli at $cli (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (GNU time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"
export LC_ALL=C.UTF-8

cpu() {  # cpu CMD...: the command's user + sys seconds; its output goes to $work/out
  /usr/bin/time -f '%U %S' -o "$work/t" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%.3f\n", $1 + $2 }' "$work/t"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); $lines lines per report; median of $rounds pairs; locale $LC_ALL"
for shape in vocab long tags nonascii sorted reverse; do
  report=$work/$shape.txt
  case $shape in
    sorted | reverse)
      # The vocabulary's lines in the collation's own order, CR LF as a report has them.
      "$cli" filter "$work/vocab.txt" --reshow "$work/vocab.txt" | tail -n +3 >"$work/body"
      { printf ' You are missing %d of %d known NES/Famicom roms\r\n\r\n' "$lines" $((lines * 2))
        if [ "$shape" = sorted ]; then cat "$work/body"; else tac "$work/body"; fi | sed 's/$/\r/'; } >"$report" ;;
    *) python3 "$here/make_shaped_report.py" "$shape" "$lines" "$report" ;;
  esac
  "$cli" filter "$report" --hide BD >"$work/view.txt"
  if [ -n "$base" ]; then
    "$cli" filter "$report" --reshow "$work/view.txt" >"$work/ours.out"
    "$base" filter "$report" --reshow "$work/view.txt" >"$work/base.out"
    if cmp -s "$work/ours.out" "$work/base.out"; then
      same="same bytes as BASE"
    elif cmp -s <(tr 'A-Z' 'a-z' <"$work/ours.out") <(tr 'A-Z' 'a-z' <"$work/base.out"); then
      # BASE left lines equal but for letter case in whatever order its sort gave them.
      same="same lines as BASE; only lines equal but for letter case in another order"
    else
      same="DIFFERS FROM BASE"
    fi
  else
    same=""
  fi
  : >"$work/pairs"
  for ((i = 0; i < rounds; i++)); do
    a=$(cpu "$cli" filter "$report" --reshow "$work/view.txt")
    b=$(cpu sort -f "$report")
    echo "$a $b" >>"$work/pairs"
  done
  awk '{ print $1 }' "$work/pairs" | median >"$work/ma"
  awk '{ print $2 }' "$work/pairs" | median >"$work/mb"
  awk '{ print ($2 > 0 ? $1 / $2 : 0) }' "$work/pairs" | median >"$work/mr"
  printf '%-9s reshow %6.3fs cpu   sort -f %6.3fs cpu   ratio %.2f   %s\n' "$shape" "$(cat "$work/ma")" "$(cat "$work/mb")" \
    "$(cat "$work/mr")" "$same"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
