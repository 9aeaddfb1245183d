#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds one build tree. Usage: scripts/build.sh DIR [cmake options...]
# SHELFWARDEN_JOBS sets the number of parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f "$dir/CMakeCache.txt" ] && generator=()
# SHELFWARDEN_WERROR=ON in the environment (as .ci/run sets it) makes every warning an error.
werror=()
[ -n "${SHELFWARDEN_WERROR:-}" ] && werror=(-DSHELFWARDEN_WERROR="$SHELFWARDEN_WERROR")
cmake -S . -B "$dir" "${generator[@]}" "${werror[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "${SHELFWARDEN_JOBS:-$(nproc)}"
