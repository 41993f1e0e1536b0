#!/usr/bin/env bash
# Runs a Windows executable under Wine in the project's prefix (ctest's emulator).
#
# The first Wine process of a prefix starts its wineserver and system processes
# (services.exe, winedevice.exe, explorer.exe), which inherit that process's output and
# live until the prefix has been idle for a while. Handed our standard output, they
# would keep ctest waiting for its end long after the test exits, as long as any other
# test uses the prefix. So the program writes into a file of its own, which is copied
# to our output as it grows and to its end once the program is gone.
source "$(dirname "$0")/wine-env.sh"
log=$(mktemp "${TMPDIR:-/tmp}/ts770-wine-run.XXXXXX")
trap 'rm -f "$log"' EXIT
"$TS770_WINE" "$@" >"$log" 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null' INT TERM
tail -n +1 -s 0.2 --pid="$program" -f "$log"
rc=0
wait "$program" || rc=$?
exit $rc
