#!/usr/bin/env bash
# The Windows program's recording file under Wine is written behind: after 256 MiB
# through the file sink, little more of the file than the sink's 16 MiB distance is left
# in the Linux page cache (fincore), and the file holds every byte in order.
#   run-written-pages-test.sh <written_pages_probe.exe> <folder for the file>
set -euo pipefail
probe=$1 folder=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
file=$folder/written-pages.bin
trap 'rm -f "$file"' EXIT
mkdir -p "$folder"
windows_file="Z:$(printf '%s' "$file" | tr '/' '\\')"
mib=256
timeout 240 bash "$root/scripts/wine-run.sh" "$probe" write "$windows_file" $mib
cached=$(fincore --bytes --noheadings --output RES "$file" | tr -d ' ')
echo "in the page cache: $cached bytes of $((mib << 20))"
# The distance, the block being written and the stream's buffer, with room to spare.
limit=$((48 << 20))
status=0
if [ "$cached" -gt "$limit" ]; then
  echo "FAIL: more than $limit bytes of the file stayed in the page cache"; status=1
fi
timeout 240 bash "$root/scripts/wine-run.sh" "$probe" check "$windows_file" $mib || {
  echo "FAIL: the file does not hold what was written"; status=1; }
exit $status
