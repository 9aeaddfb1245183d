#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders data/shelfwarden.svg into the PNG sizes committed in data/icons/SIZE/shelfwarden.png:
# the hicolor theme's sizes the package installs and the program's built-in icon, so the icon
# shows on a system without Qt's SVG plugin. Run it after changing the SVG, then commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh icons
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "data/icons/$size"
  rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio --format png \
    --output "data/icons/$size/shelfwarden.png" data/shelfwarden.svg
done
ls -l data/icons/*/shelfwarden.png
