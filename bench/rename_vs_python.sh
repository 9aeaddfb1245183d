#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A rename of a misnamed collection: FILES dumps of KB kilobytes, every second one in a zip
# (deflated, one member), the others loose, none under its DAT name. shelfwarden-audit
# "rename" rebuilds each zip under its game's name and moves each loose dump; against one
# Python process that does the same (zipfile, deflate at level PYLEVEL, the original removed
# once its new zip is closed, os.rename for the loose files) with one os.sync() at the end.
# Prints the median wall and CPU of ROUNDS runs of each, each on a fresh copy of the
# collection, the ratio (goal: at most 0.5), and the share of a rename's wall time spent in
# sync calls (strace -f -c -w over fsync, fdatasync, syncfs, sync; goal: under 10%).
# With BASE=path/to/an-older/shelfwarden-audit, checks that both leave the same files and Log.
# SOURCES says how the collection's zips were made: "plain" (zipfile's default level, so every
# member must be deflated again) or "torrentzip" (TorrentZip files, as a set from a torrent
# is: their members' deflated data is copied as it is).
#
# Usage: bench/rename_vs_python.sh [AUDIT]      FILES=3000 KB=128 ROUNDS=3 PYLEVEL=9 SOURCES=plain BASE=...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
audit=$(realpath "${1:-$here/../build/src/audit/shelfwarden-audit}")
files=${FILES:-3000}
kb=${KB:-128}
rounds=${ROUNDS:-3}
level=${PYLEVEL:-9}
base=${BASE:-}
sources=${SOURCES:-plain}
case $sources in plain | torrentzip) ;; *) echo "SOURCES is plain or torrentzip" >&2; exit 2 ;; esac
# The copies must be on the disk being measured, not in a memory file system: under the build folder.
work=$(mktemp -d -p "${WORKDIR:-$here/../build}")
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$work" "$files" "$kb" "$sources" <<'PY'
import hashlib, os, random, struct, sys, zipfile, zlib
work, files, kb, sources = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]

def torrentzip(path, name, data):
    # One member deflated raw at level 9, the fixed time, and the mark: the directory's CRC32.
    info = zipfile.ZipInfo(name, date_time=(1996, 12, 24, 23, 32, 0))
    info.flag_bits = 2
    with zipfile.ZipFile(path, "w") as z:
        z.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    with open(path, "rb") as f:
        b = f.read()
    size, offset = struct.unpack("<II", b[-10:-2])
    mark = b"TORRENTZIPPED-%08X" % zlib.crc32(b[offset:offset + size])
    with open(path, "wb") as f:
        f.write(b[:-2] + struct.pack("<H", len(mark)) + mark)

os.makedirs(os.path.join(work, "pristine"))
with open(os.path.join(work, "NES.dat"), "w") as dat, open(os.path.join(work, "names.tsv"), "w") as names:
    dat.write('<?xml version="1.0"?>\n<datafile>\n<header><name>Made-up misnamed set</name></header>\n')
    for i in range(files):
        rnd = random.Random(i)
        data = (rnd.randbytes(kb * 512) + (b"made-up dump %06d " % i) * (kb * 52 + 1))[:kb * 1024]
        game = "Renamed Game %05d (U)" % i
        if i % 2:
            own = "misnamed %05d.zip" % i
            if sources == "torrentzip":
                torrentzip(os.path.join(work, "pristine", own), "dump%05d.bin" % i, data)
            else:
                with zipfile.ZipFile(os.path.join(work, "pristine", own), "w", zipfile.ZIP_DEFLATED) as z:
                    z.writestr("dump%05d.bin" % i, data)
        else:
            own = "misnamed %05d.nes" % i
            with open(os.path.join(work, "pristine", own), "wb") as f:
                f.write(data)
        names.write("%s\t%s\n" % (own, game))
        dat.write('<game name="%s"><rom name="%s.nes" size="%d" crc="%08x" sha1="%s"/></game>\n'
                  % (game, game, len(data), zlib.crc32(data), hashlib.sha1(data).hexdigest()))
    dat.write("</datafile>\n")
PY

cat >"$work/rename.py" <<'PY'
# Renames the collection as the tool does: each zip rebuilt under its game's name in NESRen
# (its member under the DAT's name), the original removed once the new zip is closed; each
# loose dump moved there; one sync at the end.
import os, sys, zipfile
folder, names, level = sys.argv[1], sys.argv[2], int(sys.argv[3])
out = os.path.join(folder, "NESRen")
os.makedirs(out, exist_ok=True)
for line in open(names):
    own, game = line.rstrip("\n").split("\t")
    path = os.path.join(folder, own)
    if own.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            data = z.read(z.infolist()[0])
        with zipfile.ZipFile(os.path.join(out, game + ".zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=level) as z:
            z.writestr(game + ".nes", data)
        os.remove(path)
    else:
        os.rename(path, os.path.join(out, game + ".nes"))
os.sync()
PY

fresh() { rm -rf "$work/c" "$work/cache" && cp -a "$work/pristine" "$work/c"; sync; }
ours() { (cd "$work/c" && XDG_CACHE_HOME=$work/cache "$@" --system NES --dat "$work/NES.dat" rename changes >/dev/null 2>&1); }
timed() {  # timed CMD...: "wall cpu" of the command
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$work/t"
}
: >"$work/a"; : >"$work/b"
for _ in $(seq "$rounds"); do
  # A fresh copy has new inodes, so the digest cache knows none of it: every run reads every dump.
  fresh; timed bash -c "cd '$work/c' && XDG_CACHE_HOME='$work/cache' '$audit' --system NES --dat '$work/NES.dat' rename changes" >>"$work/a"
  fresh; timed python3 "$work/rename.py" "$work/c" "$work/names.tsv" "$level" >>"$work/b"
done
left=$(find "$work/c" -type f | wc -l)
col() { awk -v c="$1" '{ print $c }' "$2" | median; }
aw=$(col 1 "$work/a"); ac=$(col 2 "$work/a"); bw=$(col 1 "$work/b"); bc=$(col 2 "$work/b")
printf 'rename %d dumps (%d zipped, %s) of %d KB: shelfwarden-audit wall %.3f s cpu %.3f s   python wall %.3f s cpu %.3f s   ratio wall %.2f cpu %.2f\n' \
  "$files" $((files / 2)) "$sources" "$kb" "$aw" "$ac" "$bw" "$bc" "$(awk -v a="$aw" -v b="$bw" 'BEGIN { print a / b }')" \
  "$(awk -v a="$ac" -v b="$bc" 'BEGIN { print a / b }')"

# The share of sync calls in one rename, under strace (which slows every call a little).
fresh
start=$(date +%s%N)
(cd "$work/c" && XDG_CACHE_HOME=$work/cache strace -f -c -w -o "$work/strace" -e trace=fsync,fdatasync,syncfs,sync \
  "$audit" --system NES --dat "$work/NES.dat" rename changes >/dev/null 2>&1)
end=$(date +%s%N)
synced=$(awk '$NF ~ /^(fsync|fdatasync|syncfs|sync)$/ { s += $2; c += $4 } END { printf "%.3f %d", s, c }' "$work/strace")
awk -v s="${synced% *}" -v c="${synced#* }" -v w="$(( (end - start) / 1000000 ))" \
  'BEGIN { printf "sync calls in one rename: %d, %.3f s of %.3f s wall (%.1f%%, goal: under 10%%)\n", c, s, w / 1000, 100 * s / (w / 1000) }'

if [ -n "$base" ]; then
  fresh; ours "$audit"; (cd "$work/c" && find . -type f ! -name 'NES*.txt' -printf '%P %s\n' | sort && cat NESLog.txt) >"$work/ours.out"
  (cd "$work/c" && find . -type f -name '*.zip' -exec md5sum {} + | sort) >>"$work/ours.out"
  fresh; ours "$base"; (cd "$work/c" && find . -type f ! -name 'NES*.txt' -printf '%P %s\n' | sort && cat NESLog.txt) >"$work/base.out"
  (cd "$work/c" && find . -type f -name '*.zip' -exec md5sum {} + | sort) >>"$work/base.out"
  cmp -s "$work/ours.out" "$work/base.out" && echo "files, zips and Log the same as BASE's" || echo "DIFFERENT from BASE's"
fi
echo "files left after the last Python run: $left; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
