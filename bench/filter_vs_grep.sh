#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `shelfwarden-cli filter` against grep and sort on a generated report of ROM-like
# lines, in one run, and prints each median time, the ratios and the peak memory.
#
#   bench/filter_vs_grep.sh [CLI]        (default: build/src/cli/shelfwarden-cli)
#   LINES=1000000 RUNS=5 LOCALE=en_US.UTF-8 bench/filter_vs_grep.sh
#
# Every command writes its output to a file (grep stops at its first match when its output
# is /dev/null). The reshow pass and sort -f run under the same UTF-8 locale; when LOCALE is
# not installed it is compiled with localedef into a temporary directory (LOCPATH), and
# C.UTF-8 is used when that fails too.
set -euo pipefail
cd "$(dirname "$0")/.."
cli=$(realpath "${1:-build/src/cli/shelfwarden-cli}")
lines=${LINES:-1000000}
runs=${RUNS:-5}
want=${LOCALE:-en_US.UTF-8}
[ -x "$cli" ] || { echo "no shelfwarden-cli at $cli (build first: scripts/build.sh build)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (GNU time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- the locale -----------------------------------------------------------------------------
have_locale() { locale -a 2>/dev/null | grep -qix "$(echo "$1" | sed 's/UTF-8/utf8/I')" || locale -a 2>/dev/null | grep -qix "$1"; }
loc=$want
if ! have_locale "$loc"; then
  mkdir -p "$work/locales"
  base=${loc%%.*}
  if command -v localedef >/dev/null && localedef -i "$base" -f UTF-8 "$work/locales/$loc" 2>/dev/null; then
    export LOCPATH=$work/locales
  else
    loc=C.UTF-8
  fi
fi
# (bash itself may not see a locale compiled into LOCPATH; the programs do.)
{ export LC_ALL=$loc; } 2>/dev/null
unset LANG LC_COLLATE

# --- the report -----------------------------------------------------------------------------
# A Miss-list header, then titles of three to six words, a number, a region and, for six lines
# in ten, one of the naming codes (bad dumps, hacks, trainers, verified dumps, ...).
bench/make_report.sh "$lines" "$work/report.txt"
size=$(stat -c %s "$work/report.txt")
# The pane after hiding Bad Dump: what the reshow pass starts from.
"$cli" filter "$work/report.txt" --hide BD >"$work/view.txt"

# --- timing ---------------------------------------------------------------------------------
# measure NAME COMMAND...: RUNS runs after one warm-up; sets the median seconds and the
# largest peak memory (KiB) in the variables NAME_s and NAME_kb.
measure() {
  local name=$1; shift
  local times=() kb=0 i
  "$@" >"$work/out.$name" 2>/dev/null
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/out.$name"
    read -r t m <"$work/time"
    times+=("$t")
    ((m > kb)) && kb=$m
  done
  printf -v "${name}_s" '%s' "$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
  printf -v "${name}_kb" '%s' "$kb"
}

measure hide "$cli" filter "$work/report.txt" --hide BD
measure grepv grep -v -F '[b' "$work/report.txt"
measure reshow "$cli" filter "$work/report.txt" --reshow "$work/view.txt"
measure sortf sort -f "$work/report.txt"
measure only "$cli" filter "$work/report.txt" --only HK
measure grephk grep -F -e '[h' -e '[t' -e '(fixed' "$work/report.txt"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mem() { awk -v k="$1" -v s="$size" 'BEGIN { printf "%.1f MiB = %.2f x the report", k / 1024, k * 1024 / s }'; }

echo "report: $lines lines, $size bytes; locale $LC_ALL; median of $runs runs"
printf '%-34s %7ss  %-22s %7ss  ratio %s (target <= 3)\n' "hide pass, Bad Dump hidden" "$hide_s" "grep -v -F '[b'" "$grepv_s" "$(ratio "$hide_s" "$grepv_s")"
printf '%-34s %7ss  %-22s %7ss  ratio %s (target <= 1)\n' "reshow pass after hiding Bad Dump" "$reshow_s" "sort -f" "$sortf_s" "$(ratio "$reshow_s" "$sortf_s")"
printf '%-34s %7ss  %-22s %7ss  ratio %s (target <= 3)\n' "show-only pass, Hacked" "$only_s" "grep -F [h, [t, (fixed" "$grephk_s" "$(ratio "$only_s" "$grephk_s")"
echo "peak memory (target < 4 x the report):"
echo "  hide pass      $(mem "$hide_kb")"
echo "  reshow pass    $(mem "$reshow_kb")"
echo "  show-only pass $(mem "$only_kb")"
