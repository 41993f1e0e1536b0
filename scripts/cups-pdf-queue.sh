#!/usr/bin/env bash
# Makes the PDF printer of the printing tests available (idempotent; needs root):
# starts the CUPS scheduler when it is not running, adds the queue TS770-PDF on the
# cups-pdf back-end when it is missing, and makes it the default destination. Prints
# the folder the PDFs of the calling user's jobs land in (cups-pdf's "Out" setting),
# where tests find their PDF by job title.
#   cups-pdf-queue.sh [queue-name]
set -euo pipefail
queue=${1:-TS770-PDF}
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $sudo mkdir -p /run/cups
  $sudo cupsd  # forks into the background
  for _ in $(seq 1 100); do  # at most 10 s
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.1
  done
  lpstat -r 2>/dev/null | grep -q "is running" || { echo "cupsd did not start" >&2; exit 1; }
fi

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
  $sudo lpadmin -p "$queue" -v cups-pdf:/ -P "$ppd" -E
fi
$sudo lpadmin -d "$queue" >/dev/null
$sudo cupsenable "$queue"
$sudo cupsaccept "$queue"

out=$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf | tail -n 1)
out=${out:-'${HOME}/PDF'}
home_dir=$(getent passwd "$(id -un)" | cut -d: -f6)
echo "${out//\$\{HOME\}/$home_dir}"
