#!/usr/bin/env bash
# The library's opening and initialisation tests, whose rate reads race a
# re-initialisation, under ThreadSanitizer, in the small tree of the other TSan runs
# (build/tsan):
#   bash scripts/tsan-library.sh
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
cmake --build build/tsan -j "$jobs" --target test_device_open_init
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  build/tsan/tests/library/test_device_open_init --gtest_filter='Initialize.*'
