#!/usr/bin/env bash
# Runs a Windows executable under Wine in the project's prefix (ctest's emulator).
source "$(dirname "$0")/wine-env.sh"
exec "$TS770_WINE" "$@"
