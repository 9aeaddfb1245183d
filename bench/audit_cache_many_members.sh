#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The digest cache on one zip of many members: a zip of MEMBERS dumps (default 40000, BYTES
# bytes each, default 8192) is listed with the cache (after a first run that fills it) and with
# --no-cache, in turn, by farm-bench, in two cases:
#   known:     every member is a ROM of the DAT, so an uncached run inflates and hashes them all;
#   directory: the DAT knows two of them, so an uncached run reads little but the zip's directory.
# The target: in the first case a cached run takes at most 0.2 times an uncached one; in the
# second, about the same (nothing to save, and no member-count penalty). Fails when a cached
# run's reports differ from an uncached run's.
#
# Usage: bench/audit_cache_many_members.sh [AUDIT] [MEMBERS] [BYTES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
members=${2:-40000}
bytes=${3:-8192}
scratch=$(dirname "$(dirname "$(dirname "$audit")")")
work=$(mktemp -d "$scratch/bench-cache-members.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

mkdir -p "$work/roms"
python3 - "$work" "$members" "$bytes" <<'PY'
import hashlib, os, random, sys, zipfile, zlib
base, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rnd = random.Random(5)
head = '<?xml version="1.0"?>\n<datafile>\n\t<header>\n\t\t<name>Made-up</name>\n\t</header>\n'
with open(os.path.join(base, "known.dat"), "w") as known, open(os.path.join(base, "directory.dat"), "w") as two, \
        zipfile.ZipFile(os.path.join(base, "roms", "many.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    known.write(head)
    two.write(head)
    for i in range(count):
        data = rnd.randbytes(size)
        name = "Member Game %05d (U)" % i
        game = ('\t<game name="%s">\n\t\t<description>%s</description>\n'
                '\t\t<rom name="%s.nes" size="%d" crc="%08x" md5="%s" sha1="%s"/>\n\t</game>\n' % (
                    name, name, name, len(data), zlib.crc32(data), hashlib.md5(data).hexdigest(),
                    hashlib.sha1(data).hexdigest()))
        known.write(game)
        if i < 2:
            two.write(game)
        z.writestr(name + ".nes", data)
    known.write("</datafile>\n")
    two.write("</datafile>\n")
PY

export XDG_CACHE_HOME=$work/cache
cd "$work/roms"
failed=0
for case in known directory; do
  dat=$work/$case.dat
  run() { "$audit" --system NES --dat "$dat" "$@" list >/dev/null 2>&1; }
  reports() { cat NESHave.txt NESMiss.txt; }
  echo "== $case: $members members of $bytes bytes"
  echo "first run (fills the cache): $(seconds run) s"
  run --no-cache
  reports >"$work/uncached.txt"
  farm-bench -n 5 --timeout 900 --vs "$audit --system NES --dat $dat --no-cache list" -- "$audit" --system NES --dat "$dat" list
  run
  if ! reports | cmp -s - "$work/uncached.txt"; then
    echo "$case: the cached run's reports differ from the uncached run's" >&2
    failed=1
  fi
done
exit "$failed"
