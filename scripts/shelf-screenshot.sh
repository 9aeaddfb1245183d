#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the shelf window on a fresh demo with both systems run, in a virtual display (Xvfb with
# openbox): writes BUILD/screenshots/shelf.png, and with the qt6ct platform theme installed
# BUILD/screenshots/shelf-dark.png in its dark colour scheme; nothing in the sources. The demo is
# made where scripts/run.sh makes it, under a home folder of its own (BUILD/shelf-home), so the
# picture shows the folders a user sees (~/.local/share/shelfwarden-demo/...), not the build's.
# Usage: scripts/shelf-screenshot.sh [BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
for program in Xvfb openbox xdotool import; do
  command -v "$program" >/dev/null || { echo "shelf-screenshot: $program is needed" >&2; exit 1; }
done
home="$build/shelf-home"
rm -rf "$home" "$build/shelf-demo" "$build/shelf-demo-data"
# The user's own imported DATs, settings and caches stay out of the picture.
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
demo="$XDG_DATA_HOME/shelfwarden-demo"
mkdir -p "$build/screenshots" "$XDG_DATA_HOME"
"$build/src/audit/shelfwarden-audit" --make-demo "$demo" >/dev/null
(cd "$demo/roms/NES" && ../../tools/DaviNES.exe rename changes >/dev/null 2>&1)
(cd "$demo/roms/SNES" && ../../tools/DaviSNES.exe rename changes >/dev/null 2>&1)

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
# Opens View > Shelf from the keyboard (the menu opens on its first item, Show Legend), saves the
# window as $1 and closes the program.
shelf_picture() {
  (cd "$demo" && exec "$build/src/gui/shelfwarden") >/dev/null 2>&1 &
  local program=$!
  pids+=("$program")
  local main shelf
  main=$(xdotool search --sync --name '^Shelfwarden v 1\.5$' | head -n1)
  xdotool windowactivate --sync "$main"
  xdotool key --window "$main" alt+v
  sleep 0.5
  xdotool key Down Return
  shelf=$(xdotool search --sync --name '^Shelf$' | head -n1)
  sleep 1
  import -window "$shelf" "$1"
  kill "$program"
  wait "$program" 2>/dev/null || true
  echo "$1"
}
shelf_picture "$build/screenshots/shelf.png"
if [ -n "$(find /usr/lib -path '*qt6/plugins/platformthemes/libqt6ct.so' -print -quit 2>/dev/null)" ] &&
   [ -f /usr/share/qt6ct/colors/darker.conf ]; then
  mkdir -p "$XDG_CONFIG_HOME/qt6ct"
  printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
    >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
  QT_QPA_PLATFORMTHEME=qt6ct shelf_picture "$build/screenshots/shelf-dark.png"
else
  echo "shelf-screenshot: no qt6ct platform theme, so no dark picture" >&2
fi
