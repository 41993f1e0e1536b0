#!/usr/bin/env bash
# The correlator's engine and counting tests under ThreadSanitizer (the worker pool, the
# compute pass and the feeds), in the same small tree as the recorder's (build/tsan):
#   bash scripts/tsan-correlator.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-3}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTS770_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTS770_TSAN=ON -DTS770_BENCH=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build/tsan -j "$jobs" --target test_correlator_engine test_corr_counter
for test in test_correlator_engine test_corr_counter; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/app/tttr/$test
done
