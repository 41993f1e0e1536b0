#!/usr/bin/env bash
# The library's opening and initialisation tests, whose rate reads race a
# re-initialisation, under ThreadSanitizer, in the small tree of the other TSan runs
# (build/tsan):
#   bash scripts/tsan-library.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/tsan-tree.sh" test_device_open_init
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$root/build/tsan/tests/library/test_device_open_init" --gtest_filter='Initialize.*'
