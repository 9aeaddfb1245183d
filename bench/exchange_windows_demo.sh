#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Timed demo of the exchange windows under long work: loads and compares two Miss lists of
# NAMES entries each, exports one of them as a download list and copies FILES files, all through
# the real windows on the offscreen platform. For each step it prints the time, how often the
# progress bar moved, and the longest stretch the event loop went without turning (a window that
# repaints and stays alive keeps that small, whatever the work's length).
#
# Usage: bench/exchange_windows_demo.sh [TEST-BINARY] [NAMES] [FILES]
#   TEST-BINARY  the ExchangeWindowsTest to drive (default build/tests/ExchangeWindowsTest)
#   NAMES        entries per list (default 1000000)
#   FILES        files to copy (default 10000)
# BENCH_LOCALE picks the locale (default en_US.UTF-8).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-$here/../build/tests/ExchangeWindowsTest}")
names=${2:-1000000}
files=${3:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/bench_common.sh"
use_locale "${BENCH_LOCALE:-en_US.UTF-8}"

python3 "$here/make_misslists.py" "$work" "$names"
SW_DEMO_DIR=$work SW_DEMO_FILES=$files QT_QPA_PLATFORM=offscreen "$binary" longWorkDemo 2>&1 |
  grep -E '^demo:|FAIL|PASS   : ExchangeWindowsTest::longWorkDemo'
