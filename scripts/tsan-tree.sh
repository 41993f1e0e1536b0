#!/usr/bin/env bash
# Configures the small ThreadSanitizer tree (build/tsan) and builds the given targets in
# it; the tsan-*.sh scripts run their tests from there:
#   bash scripts/tsan-tree.sh TARGET...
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
cmake --build build/tsan -j "$jobs" --target "$@"
