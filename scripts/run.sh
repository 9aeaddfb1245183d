#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the desktop program on a ready demo: made-up NES
# and SNES collections with their DATs, the category file, another collector's Miss list and
# the audit tools already located. The demo is made once, in
# ${XDG_DATA_HOME:-~/.local/share}/shelfwarden-demo, and kept from one run to the next, as a
# collection is: what the tool renamed stays renamed. Remove that folder for a fresh demo.
# The program starts inside it, since it keeps its settings in the current directory.
#
#   scripts/run.sh             the demo
#   scripts/run.sh --no-demo   the program in its own data directory ($XDG_DATA_HOME/shelfwarden),
#                              as the desktop entry starts it
#
# Without a display: the audit tool lists the demo's NES folder and the command-line companion
# reads the Miss list it wrote (with --no-demo: the sample Miss lists), then the last lines say
# what to try next and how to open the window where there is a display.
set -euo pipefail
cd "$(dirname "$0")/.."
demo_wanted=yes
case "${1:-}" in
  "") ;;
  --no-demo) demo_wanted=no ;;
  *) echo "usage: scripts/run.sh [--no-demo]" >&2; exit 2 ;;
esac
scripts/bootstrap.sh gui
# The programs only, in a build folder of their own: scripts/test.sh builds the tests in build/.
build=build-run
scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHELFWARDEN_GUI=ON -DSHELFWARDEN_BENCH=OFF \
  -DBUILD_TESTING=OFF

data="${XDG_DATA_HOME:-$HOME/.local/share}"
demo="$data/shelfwarden-demo"
if [ "$demo_wanted" = yes ]; then
  if [ ! -e "$demo" ]; then
    "$build/src/audit/shelfwarden-audit" --make-demo "$demo"
  elif [ ! -e "$demo/tools/DaviNES.exe" ]; then
    # The tool links point at the build they were made by.
    echo "The demo in $demo has lost its audit tool (was the build moved?); remove the folder for a fresh demo." >&2
  else
    echo "The demo in $demo (remove the folder for a fresh one)."
  fi
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  dir="$demo"
  if [ "$demo_wanted" = no ]; then
    dir="$data/shelfwarden"
    mkdir -p "$dir"
  fi
  cd "$dir" && exec "$OLDPWD/$build/src/gui/shelfwarden"
fi
echo "No display to open the window on; the command-line companion instead." >&2
cli=$PWD/$build/src/cli/shelfwarden-cli
if [ "$demo_wanted" = yes ]; then
  echo "The audit tool lists the demo's NES folder, $demo/roms/NES:" >&2
  (cd "$demo/roms/NES" && ../../tools/DaviNES.exe list)
  "$cli" info "$demo/roms/NES/NESMiss.txt"
else
  echo "The sample Miss lists:" >&2
  "$cli" info samples/NESMiss.txt samples/SNESMiss.txt
fi
# The last lines: what to try next, here and on a machine with a display.
echo
if [ "$demo_wanted" = yes ]; then
  cat <<EOF
Try the demo from the command line:
  cli='$cli'
  cd '$demo'
  (cd roms/NES && ../../tools/DaviNES.exe rename changes --dry-run)   # what the audit tool would rename
  (cd roms/NES && ../../tools/DaviNES.exe rename changes)             # rename, with NESLog.txt
  "\$cli" compare roms/NES/NESMiss.txt friend/NESMiss.txt              # what each collector lacks
  "\$cli" shelf .                                                      # every system at a glance
  "\$cli" help                                                         # every command
EOF
fi
cat <<EOF
To open the window, run scripts/run.sh again where there is a display (a desktop session, or
ssh -X to this machine); or, on a desktop with the package installed, start Shelfwarden from
the menu.
EOF
