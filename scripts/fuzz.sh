#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang and runs each one for a short while.
# Usage: scripts/fuzz.sh [SECONDS]   (default 30 per target; CI uses 20 to stay short)
# An input that runs longer than 10 s counts as a hang and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
seconds=${1:-30}
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSHELFWARDEN_FUZZ=ON -DBUILD_TESTING=OFF -DSHELFWARDEN_BENCH=OFF -DSHELFWARDEN_AUDIT=ON -DSHELFWARDEN_GUI=OFF
for target in build-fuzz/fuzz/*_fuzz; do
  corpus="fuzz/corpus/$(basename "$target")"
  work=$(mktemp -d)
  echo "fuzz: $(basename "$target") for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=0 "$work" "$corpus" 2>&1 | tail -n 3
  rm -rf "$work"
done
