#!/usr/bin/env bash
# Checks that the committed theme icons are the program's picture: each must equal a fresh rendering by
# render-icons.py, pixel for pixel (transparency included), the scalable one byte for byte; no size may be
# missing or extra; and the sizes drawn as pixel art (up to 24) must have no half-transparent pixel, which
# would be the blur of a scaled picture.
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
  [ "$differing" = 0 ] || fail "$committed differs from the picture in $differing pixels: run packaging/render-icons.py"
  if [ "$size" -le 24 ]; then
    partial=$(convert "$committed" -alpha extract -fx '(u > 0 && u < 1) ? 1 : 0' -format '%[fx:mean * w * h]' info:)
    [ "$partial" = 0 ] || fail "$committed has $partial half-transparent pixels: not drawn on its pixel grid"
  fi
done
cmp -s "$icons/zenthoral.svg" "$work/zenthoral.svg" || fail "$icons/zenthoral.svg differs: run packaging/render-icons.py"
for file in "$icons"/*.png; do
  size=${file##*-}
  size=${size%.png}
  [[ " $* " == *" $size "* ]] || fail "$file is not a size the package installs"
done

[ "$failures" -eq 0 ] || exit 1
echo "icons ok: $* and scalable"
