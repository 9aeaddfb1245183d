#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, checks its Depends and contents, unpacks it into a clean folder and
# starts the programs from there, validates the desktop entry and the AppStream metainfo, and
# runs lintian, which must find no error and no warning.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build-package, a build of the programs only)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh gui package
dir=${1:-build-package}
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHELFWARDEN_GUI=ON -DSHELFWARDEN_BENCH=OFF \
  -DBUILD_TESTING=OFF -DSHELFWARDEN_HARDEN=ON
rm -f "$dir"/shelfwarden_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/shelfwarden_*.deb)
deb=${debs[0]}
fail() { echo "package: $deb: $*" >&2; exit 1; }
# The metainfo is named after the component id the build sets.
app_id=$(grep -o 'set(SHELFWARDEN_APP_ID "[^"]*")' CMakeLists.txt | cut -d'"' -f2)

dpkg-deb -I "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6core6 libqt6gui6 qt6-qpa-plugins libicu72 libzip4 libnettle8 libpugixml1v5 libc6; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/pkg"
tools=usr/lib/shelfwarden/tools
for file in usr/bin/shelfwarden usr/bin/shelfwarden-cli usr/bin/shelfwarden-audit usr/bin/shelfwarden-desktop \
            usr/share/man/man1/shelfwarden.1.gz usr/share/man/man1/shelfwarden-cli.1.gz \
            usr/share/man/man1/shelfwarden-audit.1.gz usr/share/applications/shelfwarden.desktop \
            usr/share/metainfo/$app_id.metainfo.xml usr/share/icons/hicolor/scalable/apps/shelfwarden.svg \
            usr/share/doc/shelfwarden/copyright usr/share/doc/shelfwarden/changelog.Debian.gz \
            usr/share/doc/shelfwarden/README.md.gz usr/share/bash-completion/completions/shelfwarden-cli \
            usr/share/bash-completion/completions/shelfwarden-audit "$tools/DaviNES.exe" "$tools/DaviPCE.exe" \
            usr/lib/shelfwarden/shelfwarden-terminal-run; do
  [ -e "$root/pkg/$file" ] || fail "lacks /$file"
done
# Every program on PATH has its manual page.
for program in "$root"/pkg/usr/bin/*; do
  [ -e "$root/pkg/usr/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for /usr/bin/$(basename "$program")"
done
# The icon shows without Qt's SVG plugin: a PNG in each size of the hicolor theme.
for size in 16 22 24 32 48 64 128 256; do
  png=usr/share/icons/hicolor/${size}x$size/apps/shelfwarden.png
  [ -e "$root/pkg/$png" ] || fail "lacks /$png"
  file "$root/pkg/$png" | grep -q "PNG image data, $size x $size," || fail "/$png is not a $size x $size PNG"
done
# Installed-Size as dpkg counts it: files in KiB rounded up, each folder or link 1.
counted=$(find "$root/pkg" -mindepth 1 \( -type f -printf '%s\n' \) -o \( -printf '1024\n' \) |
          awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
[ "$(dpkg-deb -f "$deb" Installed-Size)" = "$counted" ] ||
  fail "Installed-Size is $(dpkg-deb -f "$deb" Installed-Size), the files take $counted KiB"
[ "$(find "$root/pkg/$tools" -name 'Davi*.exe' | wc -l)" -eq 19 ] || fail "does not have the 19 tool names in /$tools"
! find "$root/pkg/usr/bin" -iname '*.exe' | grep -q . || fail "puts tool names on PATH"
for page in "$root"/pkg/usr/share/man/man1/*.gz; do gzip -t "$page"; done

# Every program answers --version from the unpacked tree, in a folder it must leave empty.
mkdir "$root/work"
(
  cd "$root/work"
  QT_QPA_PLATFORM=offscreen "$root/pkg/usr/bin/shelfwarden" --version
  "$root/pkg/usr/bin/shelfwarden-cli" --version
  "$root/pkg/usr/bin/shelfwarden-audit" --version
  "$root/pkg/$tools/DaviNES.exe" --version
)
[ -z "$(ls -A "$root/work")" ] || fail "a --version left files behind"

desktop-file-validate "$root/pkg/usr/share/applications/shelfwarden.desktop"
appstreamcli validate --no-net "$root/pkg/usr/share/metainfo/$app_id.metainfo.xml"

# lintian: no error and no warning (an override in packaging/lintian-overrides says why).
lintian_out=$(lintian --display-info --show-overrides "$deb" 2>&1) || true
echo "$lintian_out"
! grep -q '^[EW]: ' <<<"$lintian_out" || fail "lintian reports errors or warnings"
echo "package: $deb built and checked"
