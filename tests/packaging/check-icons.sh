#!/usr/bin/env bash
# Checks that the committed theme icons are the program's picture: each must equal a fresh nearest-neighbour
# rendering of ui/MAINICON.xpm, pixel for pixel (transparency included), and no size may be missing or extra.
# Usage: check-icons.sh RENDER_SCRIPT PICTURE ICON_DIR SIZE...
set -euo pipefail
render=$1 picture=$2 icons=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$render" "$picture" "$work" "$@"
for size in "$@"; do
  committed=$icons/zenthoral-$size.png
  if [ ! -f "$committed" ]; then
    fail "$committed is missing"
    continue
  fi
  geometry=$(identify -format '%wx%h' "$committed")
  [ "$geometry" = "${size}x${size}" ] || fail "$committed is $geometry, not ${size}x${size}"
  # compare prints the number of differing pixels and exits 1 when there are any.
  differing=$(compare -metric AE "$committed" "$work/zenthoral-$size.png" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "$committed differs from the picture in $differing pixels: run packaging/render-icons.sh"
done
for file in "$icons"/*.png; do
  size=${file##*-}
  size=${size%.png}
  [[ " $* " == *" $size "* ]] || fail "$file is not a size the package installs"
done

[ "$failures" -eq 0 ] || exit 1
echo "icons ok: $*"
