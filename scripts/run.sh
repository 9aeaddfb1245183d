#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program's main job on the sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
build/src/cli/shelfwarden-cli info samples/NESMiss.txt samples/SNESMiss.txt
