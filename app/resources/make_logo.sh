#!/usr/bin/env bash
# Makes print_logo.bmp (128 x 128, 8 bits per pixel with a colour table), the logo in
# the top right corner of the printed page. Needs ImageMagick; the result is
# committed, the build does not run this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
convert -size 128x128 xc:white \
  -fill '#1f3f7a' -draw 'roundrectangle 4,4 123,123 14,14' \
  -stroke '#ffd24a' -strokewidth 5 -fill none \
  -draw 'path "M 14,100 L 30,100 L 36,26 C 44,60 60,84 112,96"' \
  -stroke none -fill white -font "$font_bold" -pointsize 30 -annotate +50+58 '770' \
  -type Palette -colors 32 -compress None BMP3:"$here/print_logo.bmp"
identify "$here/print_logo.bmp"
