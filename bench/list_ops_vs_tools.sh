#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The four list operations against the standard tool doing the same job, in one run:
#   hide pass (filter --hide BD)        vs grep -v -F '[b'
#   show-only pass (filter --only HK)   vs grep -F -e '[h' -e '[t' -e '(fixed'
#   reshow (filter --reshow VIEW)       vs sort -f of the report
#   compare of two Miss lists           vs sort -f -u of each + join -i -v1 / -v2
# Each pair runs in turn (ours, then the tool) PAIRS times; every figure comes from GNU time
# (user + sys = CPU, elapsed = wall, maximum resident set = peak), and the ratio is taken pair
# by pair, so a machine that speeds up or slows down between pairs does not skew it. Prints the
# median ratio of CPU and of wall time, and the medians and peaks beside them. Then shows, in
# en_US.UTF-8 and de_DE.UTF-8, names the tools get wrong, and the desktop pane's longest
# unresponsive stretch when bench/gui's pane_bench is built.
#
#   bench/list_ops_vs_tools.sh [CLI]            (default build/src/cli/shelfwarden-cli)
#   LINES=1000000 PAIRS=5 bench/list_ops_vs_tools.sh
#
# Writes only into a temporary directory. Timing runs in C.UTF-8.
set -euo pipefail -f
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cli=$(realpath "${1:-$root/build/src/cli/shelfwarden-cli}")
lines=${LINES:-1000000}
pairs=${PAIRS:-5}
[ -x "$cli" ] || { echo "no shelfwarden-cli at $cli (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (GNU time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

# Locale sources for localedef come with Debian's locales package.
if [ ! -e /usr/share/i18n/locales/en_US ] && [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq locales >/dev/null 2>&1 || true
fi

# --- inputs -------------------------------------------------------------------------------------
"$here/make_report.sh" "$lines" "$work/report.txt"
python3 "$here/make_misslists.py" "$work" "$lines"
export LC_ALL=C.UTF-8
"$cli" filter "$work/report.txt" --hide BD >"$work/view.txt"
cat >"$work/pipeline.sh" <<'EOF'
# The entries are the lines from the third on, without the CR of their CR LF. A tab as field
# separator makes the whole line the join field; join -i does not agree with sort -f's locale
# order, so it must not check it.
cd "$1"
tail -n +3 mine.txt | tr -d '\r' | sort -f -u >a.sorted
tail -n +3 his.txt | tr -d '\r' | sort -f -u >b.sorted
join --nocheck-order -t "$(printf '\t')" -i -v1 a.sorted b.sorted >shell-ineed.txt
join --nocheck-order -t "$(printf '\t')" -i -v2 a.sorted b.sorted >shell-heneed.txt
EOF

# --- pairing ------------------------------------------------------------------------------------
# run FILE CMD...: runs the command once, output to a file; appends "cpu wall peakKiB" to FILE.
run() {
  local into=$1; shift
  /usr/bin/time -f '%U %S %e %M' -o "$work/t" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' "$work/t" >>"$into"
}
median_col() { awk -v c="$1" '{ print $c }' "$2" | median; }
# pair LABEL 'A' 'B': A and B are command strings (word-split, no shell).
pair() {
  local label=$1 a=$2 b=$3 i
  : >"$work/a"; : >"$work/b"
  # shellcheck disable=SC2086
  run /dev/null $a; run /dev/null $b  # warm-up
  for ((i = 0; i < pairs; i++)); do
    # shellcheck disable=SC2086
    run "$work/a" $a
    # shellcheck disable=SC2086
    run "$work/b" $b
  done
  paste -d' ' "$work/a" "$work/b" | awk '{ print ($4 > 0 ? $1 / $4 : 0), ($5 > 0 ? $2 / $5 : 0) }' >"$work/r"
  printf '%-30s cpu %6.2fx  wall %6.2fx   ours %6.3fs cpu %6.3fs wall %6.1f MiB   tool %6.3fs cpu %6.3fs wall\n' \
    "$label" "$(median_col 1 "$work/r")" "$(median_col 2 "$work/r")" \
    "$(median_col 1 "$work/a")" "$(median_col 2 "$work/a")" "$(awk 'BEGIN { m = 0 } $3 > m { m = $3 } END { print m / 1024 }' "$work/a")" \
    "$(median_col 1 "$work/b")" "$(median_col 2 "$work/b")"
}

size=$(stat -c %s "$work/report.txt")
echo "report: $lines lines, $size bytes; Miss lists: $lines names each; locale $LC_ALL"
echo "median of $pairs pairs, ratio ours/tool taken pair by pair (goals: 2, 2, 1, 0.5)"
pair "hide pass (--hide BD)" "$cli filter $work/report.txt --hide BD" "grep -v -F [b $work/report.txt"
pair "show-only pass (--only HK)" "$cli filter $work/report.txt --only HK" "grep -F -e [h -e [t -e (fixed $work/report.txt"
pair "reshow (--reshow VIEW)" "$cli filter $work/report.txt --reshow $work/view.txt" "sort -f $work/report.txt"
pair "compare 2 lists" "$cli compare $work/mine.txt $work/his.txt --i-need $work/ineed.txt --he-needs $work/heneed.txt" \
  "bash $work/pipeline.sh $work"
echo "peak memory / report size: see the MiB column ($((size / 1048576)) MiB report)"

# --- where the tools go wrong -------------------------------------------------------------------
# Names that differ only in the letter case of accented letters are the same ROM: sort -f and
# join -i fold ASCII letters only and keep them apart.
mkdir -p "$work/case"
printf ' You are missing 3 of 9 known NES/Famicom\r\n\r\n\xc3\x89lan Quest (U)\r\n\xc3\x9cber Racer (E)\r\nZelda (U)\r\n' >"$work/case/mine.txt"
printf ' You are missing 3 of 9 known NES/Famicom\r\n\r\n\xc3\xa9lan quest (U)\r\n\xc3\xbcber racer (E)\r\nzelda (U)\r\n' >"$work/case/his.txt"
for loc in en_US.UTF-8 de_DE.UTF-8; do
  (
    use_locale "$loc"
    ours=$("$cli" compare "$work/case/mine.txt" "$work/case/his.txt" | tr '\n' ' ')
    bash "$work/pipeline.sh" "$work/case"
    shell_i=$(wc -l <"$work/case/shell-ineed.txt")
    printf '%s: the same 3 names in other letter case: ours %s| sort -f -u + join -i: you need: %s (%s)\n' \
      "$LC_ALL" "$ours" "$shell_i" "$(tr '\n' ',' <"$work/case/shell-ineed.txt")"
    tail -n +3 "$work/case/mine.txt" "$work/case/his.txt" 2>/dev/null | grep -v '^==>' | tr -d '\r' | grep -v '^$' >"$work/case/both.txt"
    printf '  sort -f -u keeps %s of these 6 lines (3 are right); ours counts them equal in pairs\n' "$(sort -f -u "$work/case/both.txt" | wc -l)"
  )
done

# --- the desktop pane ---------------------------------------------------------------------------
pane=$root/build/bench/pane_bench
if [ -x "$pane" ]; then
  "$pane" "$lines"
else
  echo "pane_bench not built (configure with -DSHELFWARDEN_BENCH=ON): no event-loop figure"
fi
