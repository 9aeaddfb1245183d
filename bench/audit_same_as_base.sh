#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs two builds of shelfwarden-audit over the same made-up collections and says whether they
# leave the same files (names and bytes, TorrentZip files included), reports, Logs, plans and
# messages: for a change that is meant to alter nothing a user sees. The collections are the
# varied one of audit_make_varied.py and the demo's NES and SNES folders, each verb on a fresh
# copy: list, scan deep, scannew, rename --dry-run, rename changes (and once more over what a first
# rename left), rename
# SEP_ changesnew-, rename --torrentzip changes, renamebad changes, move changes, list --fixdat.
#
# Usage: bench/audit_same_as_base.sh AUDIT BASE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ours=$(realpath "$1")
base=$(realpath "$2")
work=$(mktemp -d -p "${WORKDIR:-$here/../build}")
trap 'rm -rf "$work"' EXIT

python3 "$here/audit_make_varied.py" "$work/varied"
"$ours" --make-demo "$work/demo" >/dev/null

# What a run leaves: every file below the folder with its bytes' digest, the link's target for a link.
state() {
  (cd "$1" && find . -mindepth 1 \( -type f -printf '%P ' -exec sh -c 'sha256sum < "$1" | cut -c1-16' _ {} \; \) \
    -o \( -type l -printf '%P -> %l\n' \) -o \( -type d -printf '%P/\n' \) | LC_ALL=C sort)
}

differ=0 runs=0
compare() {  # NAME SYSTEM ROMS DAT ARGS...
  local name=$1 system=$2 roms=$3 dat=$4; shift 4
  for which in ours base; do
    local program=$ours; [ $which = base ] && program=$base
    # The same folder for both, as the messages name it.
    rm -rf "$work/run" "$work/home" "$work/cache"; cp -a "$roms" "$work/run"
    (cd "$work/run" && HOME=$work/home XDG_CACHE_HOME=$work/cache \
      "$program" "$@" --system "$system" --dat "$dat" >"$work/$which.out" 2>"$work/$which.err"; echo "status $?" >>"$work/$which.out")
    state "$work/run" >"$work/$which.state"
  done
  runs=$((runs + 1))
  for part in out err state; do
    if ! cmp -s "$work/ours.$part" "$work/base.$part"; then
      echo "DIFFERENT ($part): $name: $*"; diff "$work/base.$part" "$work/ours.$part" | head -20 || true; differ=$((differ + 1))
    fi
  done
}

verbs=("list" "scan deep" "scannew" "rename --dry-run" "rename changes" "rename SEP_ changesnew-" "rename --torrentzip changes"
       "renamebad changes" "move changes" "list --fixdat fix.dat")
for verb in "${verbs[@]}"; do
  # shellcheck disable=SC2086
  compare varied NES "$work/varied/roms" "$work/varied/NES.dat" $verb
done
for sys in NES SNES; do
  dat=$work/demo/tools/$sys.dat
  for verb in "${verbs[@]}"; do
    # shellcheck disable=SC2086
    compare "demo $sys" "$sys" "$work/demo/roms/$sys" "$dat" $verb
  done
done
# A second rename over what the first left.
cp -a "$work/varied/roms" "$work/twice"
(cd "$work/twice" && HOME=$work/home-twice XDG_CACHE_HOME=$work/cache-twice "$base" rename --system NES --dat "$work/varied/NES.dat" >/dev/null 2>&1 || true)
compare "varied, renamed once" NES "$work/twice" "$work/varied/NES.dat" rename changes
echo "$runs runs compared, $differ parts different"
[ "$differ" -eq 0 ]
