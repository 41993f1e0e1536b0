#!/usr/bin/env bash
# Builds the three trees and runs every test, and the threaded parts' tests under TSan:
#   build/native  g++, warnings as errors
#   build/asan    clang with AddressSanitizer + UndefinedBehaviorSanitizer, fuzz targets
#   build/tsan    clang with ThreadSanitizer, only the threaded parts' test programs
#   build/mingw   Windows x64 with mingw-w64, tests run under Wine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

# ccache, where the machine has it, serves what an earlier build of the same sources made,
# in this checkout or another one (paths are taken relative to the checkout).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTS770_WERROR=ON \
    "${launcher[@]}" "$@" >/dev/null
}

# The Wine prefixes are made while the trees build (each takes half a minute on its own):
# the checkout's, and one for each lane of the window tests (tests/windows/CMakeLists.txt
# gives a lane to every two cores, at most four; run-gui-test.sh finds them ready).
mkdir -p build
lanes=$((jobs / 2))
if [ "$lanes" -lt 1 ]; then lanes=1; elif [ "$lanes" -gt 4 ]; then lanes=4; fi
(
  bash scripts/wine-prefix.sh &
  for ((lane = 0; lane < lanes; ++lane)); do
    WINEPREFIX=$root/build/wineprefix-gui-$lane bash scripts/wine-prefix.sh &
  done
  wait_all=0
  for job in $(jobs -p); do wait "$job" || wait_all=1; done
  exit $wait_all
) >build/wineprefix.log 2>&1 &
prefix_job=$!

run_ctest() { # dir, extra ctest args...
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

echo "== native build"
configure build/native -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
cmake --build build/native -j "$jobs"
run_ctest build/native

echo "== sanitizer build (ASan + UBSan)"
configure build/asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTS770_SANITIZE=ON -DTS770_FUZZ=ON -DTS770_BENCH=OFF
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build/asan

echo "== ThreadSanitizer (the threaded parts' tests, build/tsan)"
JOBS=$jobs bash scripts/tsan-tree.sh

echo "== Windows build (mingw-w64, tests under Wine)"
wait "$prefix_job" || { cat build/wineprefix.log; exit 1; }
configure build/mingw -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTS770_BENCH=OFF \
  -DTS770_BVUSBHOST="$root/build/native/platform/wine-host/bvusbhost.dll.so"
cmake --build build/mingw -j "$jobs"
run_ctest build/mingw
