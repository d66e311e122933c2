#!/usr/bin/env bash
# Renders the program's icon for the hicolor theme: the 32 x 32 picture and enlargements of the same picture by
# whole factors, nearest-neighbour so that every pixel stays a sharp square. The results are committed under
# packaging/icons; run this again after changing the picture:
#   packaging/render-icons.sh ui/MAINICON.xpm packaging/icons 32 64 128 256
# Usage: render-icons.sh PICTURE OUTPUT_DIR SIZE...
set -euo pipefail
picture=$1 output=$2
shift 2
mkdir -p "$output"
for size in "$@"; do
  # No time stamps or other metadata: the same picture gives the same file.
  convert "$picture" -filter point -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time \
    "PNG32:$output/zenthoral-$size.png"
done
