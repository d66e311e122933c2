#!/usr/bin/env bash
# Installs the build into a staging directory the way a packager does (DESTDIR, prefix /usr) and checks what a
# desktop needs there: the program, a valid desktop entry whose command and icon resolve to installed files,
# valid AppStream metainfo naming that entry and this version, the icons, zenthoral-bench beside the program, and the
# manual pages.
# Usage: check-install-tree.sh CMAKE BUILD_DIR APP_ID VERSION ICON_SIZE...
set -euo pipefail
cmake=$1 build=$2 id=$3 version=$4
shift 4
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >/dev/null
root=$stage/usr
desktop=$root/share/applications/$id.desktop
metainfo=$root/share/metainfo/$id.metainfo.xml

for program in zenthoral zenthoral-bench; do
  [ -x "$root/bin/$program" ] || fail "bin/$program is not installed as an executable"
done

if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop entry does not validate"
  key() { sed -n "s/^$1=//p" "$desktop"; }
  [ "$(key Name)" = Zenthoral ] || fail "desktop entry's Name is '$(key Name)'"
  [ -x "$root/bin/$(key Exec)" ] || fail "desktop entry's Exec '$(key Exec)' is not an installed program"
  [ "$(key Icon)" = "$id" ] || fail "desktop entry's Icon '$(key Icon)' is not the application's id"
  for size in "$@"; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/$(key Icon).png
    if [ -f "$icon" ]; then
      [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "$icon is not ${size}x${size}"
    else
      fail "no ${size}x${size} icon named $(key Icon) in the hicolor theme"
    fi
  done
  scalable=$root/share/icons/hicolor/scalable/apps/$(key Icon).svg
  /usr/bin/python3 -c 'import sys, xml.etree.ElementTree as tree
sys.exit(tree.parse(sys.argv[1]).getroot().tag != "{http://www.w3.org/2000/svg}svg")' "$scalable" 2>/dev/null \
    || fail "no scalable SVG icon named $(key Icon)"
else
  fail "no desktop entry $id.desktop"
fi

if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net "$metainfo" || fail "metainfo does not validate"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $id.desktop"
  newest=$(grep -m 1 -o '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
  [ "$newest" = "$version" ] || fail "metainfo's newest release is '$newest', the project's version is $version"
else
  fail "no metainfo $id.metainfo.xml"
fi

for page in ZENTHORAL ZENTHORAL-BENCH; do
  manpage=$root/share/man/man1/${page,,}.1.gz
  if [ -f "$manpage" ]; then
    grep -q "^\.TH $page 1" <<<"$(gzip -dc "$manpage")" || fail "manual page ${page,,}.1 is not a section 1 page"
  else
    fail "no manual page ${page,,}.1"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "install tree ok"
