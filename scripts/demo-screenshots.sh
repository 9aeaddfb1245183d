#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the windows that show a collection on a fresh demo with both systems run, in a virtual
# display (Xvfb with openbox): the shelf, the preview of a rename and the games of the NES, as
# BUILD/screenshots/shelf.png, preview.png and games.png, and with the qt6ct platform theme
# installed shelf-dark.png, preview-dark.png and games-dark.png in its dark colour scheme;
# nothing in the sources. The NES is left unrenamed, so that its preview has steps. The demo is
# made where scripts/run.sh makes it, under a home folder of its own (BUILD/shelf-home), so the
# picture shows the folders a user sees (~/.local/share/shelfwarden-demo/...), not the build's.
# Usage: scripts/demo-screenshots.sh [BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
for program in Xvfb openbox xdotool import; do
  command -v "$program" >/dev/null || { echo "demo-screenshots: $program is needed" >&2; exit 1; }
done
home="$build/shelf-home"
rm -rf "$home" "$build/shelf-demo" "$build/shelf-demo-data"
# The user's own imported DATs, settings and caches stay out of the picture.
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
demo="$XDG_DATA_HOME/shelfwarden-demo"
mkdir -p "$build/screenshots" "$XDG_DATA_HOME"
"$build/src/audit/shelfwarden-audit" --make-demo "$demo" >/dev/null
(cd "$demo/roms/NES" && ../../tools/DaviNES.exe list >/dev/null 2>&1)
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
# Starts the program and saves, from the keyboard: View > Shelf (the menu opens on its first
# item, Show Legend) as shelf$1.png; the NES chosen in the selector (Alt+Y, the list opened and
# searched, Enter), View > Preview of Start Procedure as preview$1.png, then View > Games of
# this System as games$1.png; then closes the program.
pictures() {
  (cd "$demo" && exec "$build/src/gui/shelfwarden") >/dev/null 2>&1 &
  local program=$!
  pids+=("$program")
  local main window
  main=$(xdotool search --sync --name '^Shelfwarden v 1\.5$' | head -n1)
  xdotool windowactivate --sync "$main"
  xdotool key --window "$main" alt+v
  sleep 0.5
  xdotool key Down Return
  window=$(xdotool search --sync --name '^Shelf$' | head -n1)
  sleep 1
  import -window "$window" "$build/screenshots/shelf$1.png"
  xdotool key --window "$window" Escape
  xdotool windowactivate --sync "$main"
  xdotool key alt+y
  sleep 0.3
  xdotool key Down
  sleep 0.5
  xdotool type --delay 50 "Nintendo NES"
  xdotool key Return
  sleep 1
  xdotool key alt+v
  sleep 0.4
  xdotool key p
  window=$(xdotool search --sync --name '^Preview: ' | head -n1)
  sleep 1
  import -window "$window" "$build/screenshots/preview$1.png"
  xdotool key Escape
  sleep 0.5
  xdotool windowactivate --sync "$main"
  xdotool key alt+v
  sleep 0.4
  xdotool key g
  window=$(xdotool search --sync --name '^Games of ' | head -n1)
  sleep 1
  import -window "$window" "$build/screenshots/games$1.png"
  kill "$program"
  wait "$program" 2>/dev/null || true
  echo "$build/screenshots/shelf$1.png preview$1.png games$1.png"
}
pictures ""
if [ -n "$(find /usr/lib -path '*qt6/plugins/platformthemes/libqt6ct.so' -print -quit 2>/dev/null)" ] &&
   [ -f /usr/share/qt6ct/colors/darker.conf ]; then
  mkdir -p "$XDG_CONFIG_HOME/qt6ct"
  printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
    >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
  QT_QPA_PLATFORMTHEME=qt6ct pictures -dark
else
  echo "demo-screenshots: no qt6ct platform theme, so no dark picture" >&2
fi
