#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs the whole test suite.
# Usage: scripts/test.sh [--sanitize]   (--sanitize: the same suite under ASan and UBSan)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh gui
dir=build
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHELFWARDEN_GUI=ON -DSHELFWARDEN_BENCH=OFF)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  opts=(-DCMAKE_BUILD_TYPE=Debug -DSHELFWARDEN_SANITIZE=ON -DSHELFWARDEN_BENCH=OFF -DSHELFWARDEN_GUI=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
fi
scripts/build.sh "$dir" "${opts[@]}"
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)"
