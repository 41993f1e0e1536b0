#!/usr/bin/env bash
# Makes the Browse buttons' icon (browse_folder.ico: an open yellow folder, 16 pixels).
# Needs ImageMagick; the result is committed, the build does not run this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
convert -size 64x64 xc:none -stroke '#6a4a00' -strokewidth 3 \
  -fill '#e0b030' -draw 'polygon 4,14 24,14 30,20 56,20 56,56 4,56' \
  -fill '#ffd860' -draw 'polygon 12,28 62,28 54,56 4,56' \
  -resize 16x16 "$here/browse_folder.ico"
