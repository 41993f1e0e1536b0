#!/usr/bin/env bash
# Runs a printing GUI test on a computer without any printer:
#   run-no-printer-test.sh <seconds> <test.exe> [gtest arguments...]
# Wine learns its printers from the CUPS client library; here that library is pointed
# at a scheduler socket that does not exist, so it finds no queue, and Wine drops the
# printers it had listed from earlier runs. The test sees TS770_NO_PRINTER set.
# A GUI test has its Wine prefix to itself while it runs, so no other run of the prefix
# sees this state; the next run of the prefix that prints lists the printers again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=$1 test_exe=$2
shift 2
export CUPS_SERVER=/nonexistent/ts770-no-scheduler.sock
export TS770_NO_PRINTER=1
exec bash "$here/../run-gui-test.sh" "$seconds" "$test_exe" "$@"
