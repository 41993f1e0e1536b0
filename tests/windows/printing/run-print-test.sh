#!/usr/bin/env bash
# Runs a printing GUI test and checks the PDF it printed:
#   run-print-test.sh <seconds> <test.exe>
# Makes the CUPS-PDF queue the default printer (scripts/cups-pdf-queue.sh), runs the
# test on a private X display, then reads "<job title> <pages> <lines>" from the result
# file the test wrote, waits for the PDF of that job and compares its page count
# (pdfinfo) and the number of text lines on its pages (pdftotext).
# The first page is kept as a PNG beside the screenshots.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
seconds=$1 test_exe=$2
out=$(bash "$root/scripts/cups-pdf-queue.sh")
work=$(mktemp -d "${TMPDIR:-/tmp}/ts770-print.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TS770_PRINT_RESULT="Z:${work//\//\\}\\result.txt"
bash "$here/../run-gui-test.sh" "$seconds" "$test_exe"
read -r title pages lines < <(tr -d '\r' <"$work/result.txt")
pdf=""
for _ in $(seq 1 300); do  # at most 30 s for the spooler
  pdf=$(ls "$out/$title"*.pdf 2>/dev/null | head -n 1 || true)
  [ -n "$pdf" ] && [ -z "$(lpstat -o TS770-PDF 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$pdf" ] || { echo "no PDF for job $title in $out"; exit 1; }
info=$(pdfinfo "$pdf")
printed=$(pdftotext -layout "$pdf" - | grep -c "Line [0-9]" || true)
if [ -n "${TS770_ARTIFACTS_DIR:-}" ]; then
  pdftoppm -png -r 50 -f 1 -l 1 "$pdf" "$TS770_ARTIFACTS_DIR/print_edit_text_page" || true
fi
rm -f "$pdf"
grep -q "^Pages:[[:space:]]*$pages$" <<<"$info" || { echo "expected $pages pages: $info"; exit 1; }
[ "$printed" = "$lines" ] || { echo "expected $lines lines on the pages, found $printed"; exit 1; }
echo "PDF of $title has $pages pages and all $lines lines"
