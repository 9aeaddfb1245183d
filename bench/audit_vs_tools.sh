#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times shelfwarden-audit against the standard tools on the same made-up data, side by side:
#   - "list" over ZIPS small zip files (only the archives' directories are read) against
#     `unzip -l` over the same files, in files per second;
#   - "list" over LOOSE dumps of LOOSE_KB KB each (CRC32 of every byte) against `cksum`, in MB/s;
#   - loading a DAT of DATGAMES games against `xmllint --noout`, in seconds, with the tool's
#     peak memory.
# Every timing is the median of ROUNDS runs with the files already cached.
#
# Usage: bench/audit_vs_tools.sh [AUDIT] [ZIPS] [LOOSE] [LOOSE_KB] [DATGAMES] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
zips=${2:-20000}
loose=${3:-2000}
loose_kb=${4:-256}
datgames=${5:-100000}
rounds=${6:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "making $zips zips, $loose loose dumps of $loose_kb KB and a DAT of $datgames games in $work" >&2
python3 "$here/audit_make_collection.py" "$work" "$zips" "$loose" "$loose_kb" "$datgames"
mkdir "$work/empty"
sed 's/ sha1="[0-9a-f]*"//' "$work/loose.dat" >"$work/loose-crc.dat"

ours_zips() { (cd "$work/zips" && "$audit" --system NES --dat "$work/zips.dat" list); }
unzip_l() { (cd "$work/zips" && unzip -l '*.zip' 2>/dev/null); }
ours_loose() { (cd "$work/loose" && "$audit" --system SNES --dat "$work/loose.dat" list); }
# The same DAT without SHA-1s: CRC32 alone, the work cksum does.
ours_loose_crc() { (cd "$work/loose" && "$audit" --system SNES --dat "$work/loose-crc.dat" list); }
cksum_all() { (cd "$work/loose" && cksum -- *.nes); }
ours_dat() { (cd "$work/empty" && "$audit" --system SNES --dat "$work/big.dat" list); }
xmllint_dat() { xmllint --noout "$work/big.dat"; }

# Warm the cache and check the tool finds everything it should.
ours_zips >/dev/null; unzip_l >/dev/null; ours_loose >/dev/null; cksum_all >/dev/null
grep -q "^ You are missing 0 of $zips known" "$work/zips/NESMiss.txt" || { echo "zips not all found" >&2; exit 1; }
grep -q "^ You are missing 0 of $loose known" "$work/loose/SNESMiss.txt" || { echo "loose dumps not all found" >&2; exit 1; }

time_median() { for _ in $(seq "$rounds"); do seconds "$@"; done | median; }
t_ours_zips=$(time_median ours_zips)
t_unzip=$(time_median unzip_l)
t_ours_loose=$(time_median ours_loose)
t_ours_crc=$(time_median ours_loose_crc)
t_cksum=$(time_median cksum_all)
t_ours_dat=$(time_median ours_dat)
t_xmllint=$(time_median xmllint_dat)
mb_dat=$(peak_mb "$audit" --system SNES --dat "$work/big.dat" list)
mb_loose=$(awk -v n="$loose" -v k="$loose_kb" 'BEGIN { print n * k / 1024 }')
dat_mb=$(du -m "$work/big.dat" | cut -f1)

awk -v a="$t_ours_zips" -v b="$t_unzip" -v n="$zips" \
  'BEGIN { printf "zip directories  %6d files   shelfwarden-audit %7.3f s %8.0f files/s   unzip -l %7.3f s %8.0f files/s   (target >= 5000 files/s)\n", n, a, n / a, b, n / b }'
awk -v a="$t_ours_loose" -v b="$t_cksum" -v m="$mb_loose" \
  'BEGIN { printf "loose dumps     %7.0f MB     shelfwarden-audit %7.3f s %8.0f MB/s      cksum    %7.3f s %8.0f MB/s      ratio %.2f (target >= 0.80; CRC32 and SHA-1 of every dump)\n", m, a, m / a, b, m / b, b / a }'
awk -v a="$t_ours_crc" -v b="$t_cksum" -v m="$mb_loose" \
  'BEGIN { printf "loose dumps     %7.0f MB     shelfwarden-audit %7.3f s %8.0f MB/s      cksum    %7.3f s %8.0f MB/s      ratio %.2f (target >= 0.80; DAT without SHA-1: CRC32 only)\n", m, a, m / a, b, m / b, b / a }'
awk -v a="$t_ours_dat" -v b="$t_xmllint" -v g="$datgames" -v mb="$mb_dat" -v s="$dat_mb" \
  'BEGIN { printf "DAT of %d games (%d MB)   shelfwarden-audit %7.3f s, %d MB peak   xmllint --noout %7.3f s   ratio %.2f (target < 2, < 300 MB)\n", g, s, a, mb, b, a / b }'
