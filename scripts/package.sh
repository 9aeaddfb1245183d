#!/usr/bin/env bash
# Builds the Debian package, checks its Depends and contents, unpacks it into a clean folder and
# starts the programs from there, and validates the desktop entry and the AppStream metainfo.
# Usage: scripts/package.sh [BUILD_DIR]   (default: build, the test build)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh gui package
dir=${1:-build}
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSHELFWARDEN_GUI=ON -DSHELFWARDEN_BENCH=OFF
rm -f "$dir"/shelfwarden_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
debs=("$dir"/shelfwarden_*.deb)
deb=${debs[0]}
fail() { echo "package: $deb: $*" >&2; exit 1; }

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
            usr/share/metainfo/org.example.shelfwarden.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/shelfwarden.svg "$tools/DaviNES.exe" "$tools/DaviPCE.exe" \
            usr/lib/shelfwarden/shelfwarden-terminal-run; do
  [ -e "$root/pkg/$file" ] || fail "lacks /$file"
done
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
appstreamcli validate --no-net "$root/pkg/usr/share/metainfo/org.example.shelfwarden.metainfo.xml"
echo "package: $deb built and checked"
