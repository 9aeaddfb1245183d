#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests and the tools need, and only those that
# are missing, so a second run costs a second. Run as root on Debian 12 (or with sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev zlib1g-dev libpugixml-dev libzip-dev nettle-dev
  clang libclang-rt-14-dev
)
# The manual pages' sources are turned into roff at build time.
packages+=(scdoc)
# The audit tool's hash cache and its 7z/RAR reading.
packages+=(libsqlite3-dev libarchive-dev)
# Real FAT, exFAT and NTFS images for the tests of the cache and of names on those file
# systems: made from a file and mounted through FUSE, no kernel driver or loop device needed
# (the tests are skipped, saying why, where /dev/fuse or these are missing).
packages+=(dosfstools exfatprogs exfat-fuse ntfs-3g fusefat fuse3)
# Extra groups: "gui" for the desktop program and its offscreen tests; "package" for the Debian
# package (dpkg-buildpackage over debian/ with debhelper), lintian and the checks of its desktop
# entry and AppStream metainfo; "icons" to render the SVG icon into the committed PNGs
# (scripts/render-icons.sh).
for group in "$@"; do
  case "$group" in
    gui) packages+=(qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev fonts-dejavu-core xterm) ;;
    package) packages+=(dpkg-dev debhelper file desktop-file-utils appstream lintian) ;;
    icons) packages+=(librsvg2-bin) ;;
    *) echo "bootstrap: unknown package group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
