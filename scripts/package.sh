#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from debian/ with dpkg-buildpackage, twice, in two copies of the tree
# at two different paths, and checks that both give the same bytes. Then checks the package's
# Depends and contents, unpacks it into a clean folder and starts the programs from there,
# validates the desktop entry and the AppStream metainfo, and runs lintian --pedantic, which
# must find no error and no warning (its full output is kept in OUT_DIR/lintian.txt).
#
# Usage: scripts/package.sh [--maintainer 'NAME <EMAIL>'] [--copyright-holder NAME]
#                           [--unofficial] [--once] [OUT_DIR]
#   --maintainer        the package's Maintainer (also the changelog's signer, the copyright
#                       file's contact, the About box's and the metainfo's address); default
#                       $SHELFWARDEN_MAINTAINER, else the one debian/control names
#   --copyright-holder  the holder the copyright file names; default $SHELFWARDEN_COPYRIGHT_HOLDER,
#                       else the one debian/copyright names
#   --unofficial        allow the placeholder address shelfwarden@example.org (a test build)
#   --once              build once, without the check that a second build is the same
#   OUT_DIR             where the packages and lintian's output go (default build-package)
# The package build skips the test suite (DEB_BUILD_OPTIONS=nocheck) unless DEB_BUILD_OPTIONS
# is set: scripts/test.sh runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
placeholder=shelfwarden@example.org
usage() { sed -n '/^# Usage:/,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; }

maintainer=${SHELFWARDEN_MAINTAINER:-}
holder=${SHELFWARDEN_COPYRIGHT_HOLDER:-}
unofficial=0
once=0
out=
while [ $# -gt 0 ]; do
  case "$1" in
    --maintainer) [ $# -ge 2 ] || { echo "package: --maintainer needs 'NAME <EMAIL>'" >&2; exit 2; }; maintainer=$2; shift ;;
    --maintainer=*) maintainer=${1#*=} ;;
    --copyright-holder) [ $# -ge 2 ] || { echo "package: --copyright-holder needs a NAME" >&2; exit 2; }; holder=$2; shift ;;
    --copyright-holder=*) holder=${1#*=} ;;
    --unofficial) unofficial=1 ;;
    --once) once=1 ;;
    -h | --help) usage; exit 0 ;;
    -*) echo "package: unknown option '$1'; try --help" >&2; exit 2 ;;
    *) [ -z "$out" ] || { echo "package: one OUT_DIR only; try --help" >&2; exit 2; }; out=$1 ;;
  esac
  shift
done
out=${out:-build-package}

# The Maintainer: given, or the one debian/control names; a release never has the placeholder.
if [ -n "$maintainer" ]; then
  [[ "$maintainer" =~ ^[^\<\>@]+\ \<[^@\ \<\>\"\&\']+@[^@\ \<\>\"\&\']+\.[^@\ \<\>\"\&\']+\>$ ]] ||
    { echo "package: --maintainer must be 'NAME <EMAIL>', not '$maintainer'" >&2; exit 2; }
else
  maintainer=$(sed -n 's/^Maintainer: *//p' debian/control)
fi
if [[ "$maintainer" == *"<$placeholder>"* ]] && [ "$unofficial" -eq 0 ]; then
  cat >&2 <<EOF
package: the Maintainer is the placeholder $placeholder.
A release names its maintainer: scripts/package.sh --maintainer 'NAME <EMAIL>' [--copyright-holder NAME]
(or SHELFWARDEN_MAINTAINER and SHELFWARDEN_COPYRIGHT_HOLDER); a test build says --unofficial.
EOF
  exit 2
fi
if [ -n "$holder" ] && [[ "$holder" == *$'\n'* || "$holder" == *[\<\>]* ]]; then
  echo "package: --copyright-holder must be one line of names, not '$holder'" >&2
  exit 2
fi

scripts/bootstrap.sh gui package
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg-architecture -q DEB_HOST_ARCH)
export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck parallel=$(nproc)}
# debian/rules: a warning fails the build here.
export SHELFWARDEN_WERROR=ON
# The Git tree as it is (committed or not, but nothing .gitignore leaves out) into folder $1,
# with the settings written into its debian/.
copy_tree() {
  mkdir -p "$1"
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' f; do if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi; done |
      tar --null -T - -cf - | tar -C "$1" -xf -
  else
    tar --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./compile_commands.json -cf - . |
      tar -C "$1" -xf -
  fi
  local m_sed=${maintainer//\\/\\\\}; m_sed=${m_sed//|/\\|}; m_sed=${m_sed//&/\\&}
  sed -i "s|^Maintainer: .*|Maintainer: $m_sed|" "$1/debian/control"
  sed -i "0,/^ -- .*  /s|^ -- .*  | -- $m_sed  |" "$1/debian/changelog"
  sed -i "s|^Upstream-Contact: .*|Upstream-Contact: $m_sed|" "$1/debian/copyright"
  if [ -n "$holder" ]; then
    local h_sed=${holder//\\/\\\\}; h_sed=${h_sed//|/\\|}; h_sed=${h_sed//&/\\&}
    sed -i "0,/^Copyright: /s|^Copyright: \([0-9, -]*\) .*|Copyright: \1 $h_sed|" "$1/debian/copyright"
  fi
}
# dpkg-buildpackage in folder $1 (the source tree), the packages landing beside it.
build() {
  echo "package: dpkg-buildpackage -us -uc in $1"
  (cd "$1" && dpkg-buildpackage -us -uc >"../build.log" 2>&1) || {
    tail -n 40 "$(dirname "$1")/build.log" >&2
    echo "package: dpkg-buildpackage failed in $1 (the whole log: $(dirname "$1")/build.log)" >&2
    exit 1
  }
}

mkdir -p "$out"
out=$(cd "$out" && pwd)
# Only what an earlier run wrote there goes: OUT_DIR may be a folder of other things.
rm -rf "$out/first" "$out/second"
rm -f "$out"/shelfwarden*.deb "$out/lintian.txt"
first=$out/first/shelfwarden-$version
copy_tree "$first"
start=$SECONDS
build "$first"
echo "package: built in $((SECONDS - start)) s"
if [ "$once" -eq 0 ]; then
  # The second build lies deeper, under another name: a build path left in a file shows.
  second=$out/second/elsewhere/shelfwarden-$version
  copy_tree "$second"
  start=$SECONDS
  build "$second"
  echo "package: built again in $((SECONDS - start)) s"
  same=1
  for deb in "$out"/first/*.deb; do
    other=$(dirname "$second")/$(basename "$deb")
    sha256sum "$deb" "$other" | sed "s|$out/||"
    if ! cmp -s "$deb" "$other"; then
      same=0
      echo "package: $(basename "$deb") differs between the two builds" >&2
      if command -v diffoscope >/dev/null; then
        diffoscope "$deb" "$other" >&2 || true
      else
        for d in "$deb" "$other"; do rm -rf "$d.tree"; dpkg-deb -R "$d" "$d.tree"; done
        diff -r "$deb.tree" "$other.tree" >&2 || true
      fi
    fi
  done
  [ "$(ls "$out"/first/*.deb | wc -l)" -eq "$(ls "$(dirname "$second")"/*.deb | wc -l)" ] ||
    { echo "package: the two builds made different sets of packages" >&2; exit 1; }
  [ "$same" -eq 1 ] || { echo "package: the two builds are not byte-identical" >&2; exit 1; }
  echo "package: the two builds are byte-identical"
fi
cp "$out"/first/*.deb "$out/"
deb=$out/shelfwarden_${version}_$arch.deb
changes=$out/first/shelfwarden_${version}_$arch.changes
fail() { echo "package: $deb: $*" >&2; exit 1; }
[ -e "$deb" ] || fail "was not built"
# The metainfo is named after the component id the build sets.
app_id=$(grep -o 'set(SHELFWARDEN_APP_ID "[^"]*")' CMakeLists.txt | cut -d'"' -f2)

dpkg-deb -I "$deb"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "Maintainer is $(dpkg-deb -f "$deb" Maintainer), not $maintainer"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6core6 libqt6gui6 qt6-qpa-plugins libicu72 libzip4 libnettle8 libpugixml1v5 libc6; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Suggests)" = "wine" ] || fail "does not suggest wine"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/pkg"
tools=usr/lib/shelfwarden/tools
for file in usr/bin/shelfwarden usr/bin/shelfwarden-cli usr/bin/shelfwarden-audit usr/bin/shelfwarden-desktop \
            usr/share/man/man1/shelfwarden.1.gz usr/share/man/man1/shelfwarden-cli.1.gz \
            usr/share/man/man1/shelfwarden-audit.1.gz usr/share/applications/shelfwarden.desktop \
            usr/share/metainfo/$app_id.metainfo.xml usr/share/icons/hicolor/scalable/apps/shelfwarden.svg \
            usr/share/doc/shelfwarden/copyright usr/share/doc/shelfwarden/changelog.gz \
            usr/share/doc/shelfwarden/README.md.gz usr/share/bash-completion/completions/shelfwarden-cli \
            usr/share/bash-completion/completions/shelfwarden-audit \
            "$tools/DaviNES.exe" "$tools/DaviPCE.exe" usr/lib/shelfwarden/shelfwarden-terminal-run; do
  [ -e "$root/pkg/$file" ] || fail "lacks /$file"
done
grep -qF "<$(sed 's/.*<\(.*\)>/\1/' <<<"$maintainer")>" "$root/pkg/usr/share/doc/shelfwarden/copyright" ||
  fail "the copyright file does not name the Maintainer's address"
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
[ "$(find "$root/pkg/$tools" -name 'Davi*.exe' | wc -l)" -eq 19 ] || fail "does not have the 19 tool names in /$tools"
! find "$root/pkg/usr/bin" -iname '*.exe' | grep -q . || fail "puts tool names on PATH"
for page in "$root"/pkg/usr/share/man/man1/*.gz; do gzip -t "$page"; done
# The manual pages carry the changelog's date, not the day of the build.
changelog_date=$(date -u -d "@$(dpkg-parsechangelog -l debian/changelog -S Timestamp)" +%Y-%m-%d)
zcat "$root/pkg/usr/share/man/man1/shelfwarden-audit.1.gz" | grep -q "^\.TH .*\"$changelog_date\"" ||
  fail "the manual pages are not dated $changelog_date"

# Every program answers --version from the unpacked tree, in a folder it must leave empty.
mkdir "$root/work" "$root/home"
(
  cd "$root/work"
  export HOME=$root/home XDG_DATA_HOME= XDG_CACHE_HOME= XDG_CONFIG_HOME=
  QT_QPA_PLATFORM=offscreen "$root/pkg/usr/bin/shelfwarden" --version
  "$root/pkg/usr/bin/shelfwarden-cli" --version
  "$root/pkg/usr/bin/shelfwarden-audit" --version
  "$root/pkg/$tools/DaviNES.exe" --version
)
[ -z "$(ls -A "$root/work")" ] || fail "a --version left files behind"
[ -z "$(find "$root/home" -mindepth 1 | head -n 1)" ] || fail "a --version wrote into HOME: $(find "$root/home" -mindepth 1)"

desktop-file-validate "$root/pkg/usr/share/applications/shelfwarden.desktop"
appstreamcli validate --no-net "$root/pkg/usr/share/metainfo/$app_id.metainfo.xml"

# lintian on the source and the binary packages: no error and no warning (an override in
# debian/shelfwarden.lintian-overrides would say why); the pedantic and informational tags are shown.
lintian --pedantic --display-info --show-overrides "$changes" >"$out/lintian.txt" 2>&1 || true
echo "package: lintian --pedantic --display-info --show-overrides (kept in $out/lintian.txt):"
cat "$out/lintian.txt"
! grep -q '^[EW]: ' "$out/lintian.txt" || fail "lintian reports errors or warnings"
echo "package: $deb built and checked"
