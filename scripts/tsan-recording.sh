#!/usr/bin/env bash
# The recording engine's tests under ThreadSanitizer, in a small tree of their own
# (build/tsan; only the recorder's test program is built):
#   bash scripts/tsan-recording.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/tsan-tree.sh" test_tttr_recorder
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$root/build/tsan/tests/app/tttr/recording/test_tttr_recorder"
