#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it: the file name, the runtime dependencies, the files a
# desktop needs, zenthoral-bench beside the program, that the packaged (stripped) programs keep their hardening
# and have no run path, and that lintian finds no error and no warning in it.
# Usage: check-deb.sh CPACK CPACK_CONFIG OUTPUT_DIR VERSION APP_ID HARDENING_CHECK FORTIFIED
set -euo pipefail
cpack=$1 config=$2 output=$3 version=$4 id=$5 hardening=$6 fortified=$7
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

rm -rf "$output"
mkdir -p "$output"
"$cpack" --config "$config" -B "$output" >/dev/null
deb=$output/zenthoral_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "FAIL: no $deb; cpack made: $(ls "$output")" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = zenthoral ] || fail "package name is $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6 qt6-qpa-plugins fonts-liberation \
  libbenchmark1debian; do
  grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed: $depends"
done

# Wayland sessions without an X server beside them need the toolkit's Wayland platform.
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -qxF qt6-wayland <<<"$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$recommends")" || fail "Recommends lacks qt6-wayland: $recommends"

files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
expected=(./usr/bin/zenthoral ./usr/bin/zenthoral-bench ./usr/share/applications/$id.desktop
  ./usr/share/metainfo/$id.metainfo.xml ./usr/share/man/man1/zenthoral.1.gz ./usr/share/man/man1/zenthoral-bench.1.gz
  ./usr/share/icons/hicolor/32x32/apps/$id.png ./usr/share/icons/hicolor/scalable/apps/$id.svg
  ./usr/share/doc/zenthoral/copyright ./usr/share/doc/zenthoral/changelog.gz ./usr/libexec/zenthoral/zenthoral-startup-probe
  ./usr/libexec/zenthoral/zenthoral-bare-window ./usr/libexec/zenthoral/zenthoral-burst-probe ./usr/share/zenthoral/zenthoral-fleet.yml)
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$files" || fail "package lacks $file"
done
grep -v '^./usr/' <<<"$files" | grep -v '^./$' && fail "package installs outside /usr"
dpkg-deb -c "$deb" | awk '$2 != "root/root"' | grep . && fail "package files not owned by root"

extracted=$(mktemp -d)
trap 'rm -rf "$extracted"' EXIT
dpkg-deb -x "$deb" "$extracted"
for program in bin/zenthoral bin/zenthoral-bench libexec/zenthoral/zenthoral-startup-probe \
  libexec/zenthoral/zenthoral-bare-window libexec/zenthoral/zenthoral-burst-probe; do
  "$hardening" "$extracted/usr/$program" "$fortified" || fail "the packaged $program lost its hardening"
  # A run path would make the installed program look for libraries beside itself before the system's.
  readelf -dW "$extracted/usr/$program" | grep -E '\((RPATH|RUNPATH)\)' && fail "the packaged $program has a run path"
done

# Debian's package checker: its notes (I:) and pedantic remarks (P:) are advice, errors and warnings are faults.
if ! findings=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1); then
  fail "lintian: $(grep -E '^[EW]: ' <<<"$findings" || echo "$findings")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package ok: $deb"
