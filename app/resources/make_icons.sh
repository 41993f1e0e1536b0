#!/usr/bin/env bash
# Makes the program's icon (tessarin770.ico: a decay curve on blue, 16/32/48 pixels)
# and the rate-warning icon (rate_warning.ico, 16 pixels). Needs ImageMagick; the
# results are committed, the build does not run this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in 16 32 48; do
  convert -size 48x48 xc:'#14306a' -fill none -stroke '#ffd040' -strokewidth 4 \
    -draw "path 'M 6,40 L 12,40 L 13,8 Q 18,34 42,38'" \
    -stroke '#80d8ff' -strokewidth 2 -draw 'rectangle 1,1 46,46' \
    -resize ${s}x${s} "$tmp/icon_$s.png"
done
convert "$tmp/icon_16.png" "$tmp/icon_32.png" "$tmp/icon_48.png" "$here/tessarin770.ico"
convert -size 64x64 xc:none -fill '#f0c020' -stroke '#704000' -strokewidth 3 -draw 'polygon 32,4 61,58 3,58' \
  -fill black -stroke none -draw 'rectangle 28,20 36,42' -draw 'rectangle 28,47 36,54' \
  -resize 16x16 "$here/rate_warning.ico"
