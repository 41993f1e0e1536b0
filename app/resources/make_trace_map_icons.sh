#!/usr/bin/env bash
# Makes the icon of the trace map's "Clear" buttons (clear_block.ico, 16 pixels): a
# curve being wiped out by a red cross. Needs ImageMagick; the result is committed, the
# build does not run this.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
convert -size 64x64 xc:none \
  -fill none -stroke '#1a3a80' -strokewidth 5 -draw "path 'M 4,56 L 14,56 L 16,12 Q 24,48 60,52'" \
  -stroke '#d01818' -strokewidth 9 -draw 'line 14,14 50,50' -draw 'line 50,14 14,50' \
  -resize 16x16 "$here/clear_block.ico"
