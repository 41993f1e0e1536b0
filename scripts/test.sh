#!/usr/bin/env bash
# The project's test command: installs what is missing, builds every tree, runs every test.
set -euo pipefail
here=$(dirname "$0")
bash "$here/install-deps.sh"
echo "== packages checked in ${SECONDS}s"
bash "$here/build-and-test.sh"
