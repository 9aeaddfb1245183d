#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Refreshes the README's screenshots on purpose: runs the gui tests' screenshot steps in a
# build tree (they write under BUILD/screenshots, never into the sources) and copies the
# pictures to docs/screenshots. Usage: scripts/refresh-screenshots.sh [BUILD]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -d "$build/tests" ] || { echo "no build tree at $build: configure with -DSHELFWARDEN_GUI=ON first" >&2; exit 1; }
cmake --build "$build" --target MainWindowTest ExchangeWindowsTest BusyWindowTest
rm -rf "$build/screenshots"
for step in MainWindowTest:screenshots ExchangeWindowsTest:screenshots BusyWindowTest:screenshot; do
  QT_QPA_PLATFORM=offscreen "$build/tests/${step%%:*}" "${step#*:}" >/dev/null
done
# The shelf, the preview and the games window are drawn on the demo by the real programs in a virtual display.
cmake --build "$build" --target shelfwarden shelfwarden-audit
scripts/demo-screenshots.sh "$build" >/dev/null
mkdir -p docs/screenshots
cp "$build"/screenshots/*.png docs/screenshots/
ls docs/screenshots
