#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program in its data directory
# ($XDG_DATA_HOME/shelfwarden, as the desktop entry does). Without a display it shows the
# command-line companion on the sample Miss lists instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh gui
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHELFWARDEN_GUI=ON
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  dir="${XDG_DATA_HOME:-$HOME/.local/share}/shelfwarden"
  mkdir -p "$dir"
  cd "$dir" && exec "$OLDPWD/build/src/gui/shelfwarden"
fi
echo "No display to open the window on; the command-line companion on the sample Miss lists:" >&2
build/src/cli/shelfwarden-cli info samples/NESMiss.txt samples/SNESMiss.txt
