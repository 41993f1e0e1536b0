#!/usr/bin/env bash
# Runs a printing GUI test and checks the PDF it printed:
#   run-print-test.sh <seconds> <test.exe>
# Makes the CUPS-PDF queue the default printer (scripts/cups-pdf-queue.sh), runs the
# test on a private X display, then reads lines "<job title> <pages> <count> <pattern>"
# from the result file the test wrote; for each it waits for the PDF whose name holds
# the title (cups-pdf makes the name from the whole job title) and
# compares its page count (pdfinfo) and the number of its text lines holding the
# pattern (pdftotext). A page count written "<pages>/landscape" or "<pages>/portrait"
# also checks the orientation of the first page.
# The first page of each is kept as a PNG beside the screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=$1 test_exe=$2
out=$(bash "$root/scripts/cups-pdf-queue.sh")
work=$(mktemp -d "${TMPDIR:-/tmp}/ts770-print.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TS770_PRINT_RESULT="Z:${work//\//\\}\\result.txt"
bash "$here/../run-gui-test.sh" "$seconds" "$test_exe"
status=0
# orientation_is landscape|portrait <pdfinfo text>: the sheet as it shows, from "Page
# size: W x H pts" turned by "Page rot:" (a printer may lay a landscape page on a
# portrait sheet turned by 90 degrees).
orientation_is() {
  local w h rot
  read -r w h < <(sed -n 's/^Page size:[[:space:]]*\([0-9.]*\) x \([0-9.]*\).*/\1 \2/p' <<<"$2")
  [ -n "$w" ] || return 1
  rot=$(sed -n 's/^Page rot:[[:space:]]*\([0-9]*\).*/\1/p' <<<"$2")
  if [ "${rot:-0}" == 90 ] || [ "${rot:-0}" == 270 ]; then read -r w h <<<"$h $w"; fi
  if [ "$1" == landscape ]; then awk -v w="$w" -v h="$h" 'BEGIN{exit !(w > h)}'
  else awk -v w="$w" -v h="$h" 'BEGIN{exit !(w < h)}'; fi
}
while read -r title pages count pattern; do
  orientation=""
  if [[ $pages == */* ]]; then orientation=${pages#*/}; pages=${pages%%/*}; fi
  pdf=""
  for _ in $(seq 1 300); do  # at most 30 s for the spooler
    pdf=$(ls "$out/"*"$title"*.pdf 2>/dev/null | head -n 1 || true)
    [ -n "$pdf" ] && [ -z "$(lpstat -o TS770-PDF 2>/dev/null)" ] && break
    sleep 0.1
  done
  if [ -z "$pdf" ]; then echo "no PDF for job $title in $out"; status=1; continue; fi
  info=$(pdfinfo "$pdf")
  found=$(pdftotext -layout "$pdf" - | grep -c "$pattern" || true)
  if [ -n "${TS770_ARTIFACTS_DIR:-}" ]; then
    pdftoppm -png -r 50 -f 1 -l 1 "$pdf" "$TS770_ARTIFACTS_DIR/${title%%-[0-9]*}-page" || true
  fi
  rm -f "$pdf"
  if ! grep -q "^Pages:[[:space:]]*$pages$" <<<"$info"; then
    echo "$title: expected $pages pages: $info"; status=1
  elif [ -n "$orientation" ] && ! orientation_is "$orientation" "$info"; then
    echo "$title: expected $orientation pages: $(grep '^Page \(size\|rot\)' <<<"$info")"; status=1
  elif [ "$found" != "$count" ]; then
    echo "$title: expected $count lines with '$pattern', found $found"; status=1
  else
    echo "PDF of $title: $pages pages, $count lines with '$pattern'"
  fi
done < <(tr -d '\r' <"$work/result.txt")
exit $status
