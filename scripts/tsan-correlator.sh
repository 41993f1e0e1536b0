#!/usr/bin/env bash
# The correlator's engine and counting tests under ThreadSanitizer (the worker pool, the
# compute pass and the feeds), in the same small tree as the recorder's (build/tsan):
#   bash scripts/tsan-correlator.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/tsan-tree.sh" test_correlator_engine test_corr_counter
for test in test_correlator_engine test_corr_counter; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$root/build/tsan/tests/app/tttr/$test"
done
