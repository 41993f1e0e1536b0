#!/usr/bin/env bash
# Makes splash.bmp (605 x 281, 24 bits per pixel), the picture of the splash screen.
# Needs python3 and ImageMagick; the result is committed, the build does not run this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/make_splash.py" "$tmp/background.ppm"
font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
convert "$tmp/background.ppm" \
  -font "$font_bold" -pointsize 36 -fill white -annotate +20+66 'Tessarin 770' \
  -font "$font" -pointsize 13 -fill '#a8c8ff' -annotate +22+96 'Time Correlated Photon Counting System' \
  -fill '#4a6a9a' -draw 'rectangle 20,110 300,111' \
  -type TrueColor BMP3:"$here/splash.bmp"
identify "$here/splash.bmp"
