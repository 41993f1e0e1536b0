#!/usr/bin/env bash
# The printing tests' PDF printer: the set-up script runs twice (the second time finds
# everything in place), a text job goes through the queue, and its PDF, found by the
# job title, has one page and carries the title.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/cups-pdf-queue.sh" >/dev/null
out=$(bash "$root/scripts/cups-pdf-queue.sh" 2>/dev/null)
[ "$(lpstat -d)" = "system default destination: TS770-PDF" ] || { echo "queue is not the default"; exit 1; }

title="ts770-queue-check-$$-$RANDOM"
printf 'Tessarin 770 print check %s\n' "$title" | lp -d TS770-PDF -t "$title" >/dev/null
pdf=""
for _ in $(seq 1 300); do  # at most 30 s for the job
  pdf=$(ls "$out/$title"*.pdf 2>/dev/null | head -n 1 || true)
  [ -n "$pdf" ] && [ -z "$(lpstat -o TS770-PDF 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$pdf" ] || { echo "no PDF for job $title in $out"; exit 1; }
info=$(pdfinfo "$pdf")
rm -f "$pdf"
grep -q "^Pages:[[:space:]]*1$" <<<"$info" || { echo "expected 1 page: $info"; exit 1; }
grep -q "^Title:[[:space:]]*($title)$" <<<"$info" || { echo "title missing: $info"; exit 1; }
echo "1 passed, 0 failed"
