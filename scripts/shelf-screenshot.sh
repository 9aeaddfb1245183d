#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the shelf window on a fresh demo with both systems run, in a virtual display (Xvfb with
# openbox): writes BUILD/screenshots/shelf.png and nothing in the sources. The demo is made in
# BUILD/shelf-demo. Usage: scripts/shelf-screenshot.sh [BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
for program in Xvfb openbox xdotool import; do
  command -v "$program" >/dev/null || { echo "shelf-screenshot: $program is needed" >&2; exit 1; }
done
demo="$build/shelf-demo"
rm -rf "$demo" "$build/shelf-demo-data"
mkdir -p "$build/screenshots" "$build/shelf-demo-data"
"$build/src/audit/shelfwarden-audit" --make-demo "$demo" >/dev/null
(cd "$demo/roms/NES" && ../../tools/DaviNES.exe rename changes >/dev/null 2>&1)
(cd "$demo/roms/SNES" && ../../tools/DaviSNES.exe rename changes >/dev/null 2>&1)
# The user's own imported DATs stay out of the picture.
export XDG_DATA_HOME="$build/shelf-demo-data"

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
displayfile=$(mktemp "$build/xvfb-display.XXXXXX")
Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp >"$displayfile" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$displayfile" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$displayfile")"
rm -f "$displayfile"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
(cd "$demo" && exec "$build/src/gui/shelfwarden") >/dev/null 2>&1 &
pids+=($!)
main=$(xdotool search --sync --name '^Shelfwarden v 1\.5$' | head -n1)
xdotool windowactivate --sync "$main"
# View > Shelf from the keyboard: the menu opens on its first item, Show Legend.
xdotool key --window "$main" alt+v
sleep 0.5
xdotool key Down Return
shelf=$(xdotool search --sync --name '^Shelf$' | head -n1)
sleep 1
import -window "$shelf" "$build/screenshots/shelf.png"
echo "$build/screenshots/shelf.png"
