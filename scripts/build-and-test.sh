#!/usr/bin/env bash
# Builds the trees and runs every test, and the threaded parts' tests under TSan:
#   build/native  g++, warnings as errors
#   build/asan    clang with AddressSanitizer + UndefinedBehaviorSanitizer, fuzz targets
#   build/tsan    clang with ThreadSanitizer, only the threaded parts' test programs
#   build/mingw   Windows x64 with mingw-w64, tests run under Wine
#
# Four lanes run side by side, so that one tree's tests run while another tree builds:
#   native build, native tests | (after the native build) Windows build, Windows tests |
#   ASan build, ASan tests | TSan build and runs
# The native and Windows builds are the critical path (the Windows tree takes the native
# tree's Wine host module); the sanitizer builds run at the lowest priority beside them
# and take what cores they leave idle (ninja has no job budget shared between two builds;
# the kernel shares the cores). Builds at the same priority side by side were slower in
# all: each compile's CPU time grew by half when the machine's cores were oversubscribed.
# Each step writes into its log in build/logs/; the script prints one line per step with
# its time and the CPU time of its processes, ctest's closing summary of each tree, and
# a failing step's whole log. Any failing step fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"

# ccache, where the machine has it, serves what an earlier build of the same sources made,
# in this checkout or another one (paths are taken relative to the checkout).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi

# The trees are optimised as a user's build is, but carry no full debug information:
# writing it is a third of the compile time of every file and no test reads it. The
# sanitizer tree keeps line tables, so that its reports name file and line. Every tree is
# a unity build (each target's sources compiled as a few files): that parses the shared
# headers once per batch and took the compile time down by about two fifths. (A
# developer's build, as the README configures it, keeps one object per source.)
configure() { # dir, debug flag (-g0 or -gline-tables-only), extra cmake args...
  local dir=$1 debug=$2; shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTS770_WERROR=ON \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 $debug -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $debug -DNDEBUG" -DCMAKE_UNITY_BUILD=ON \
    "${launcher[@]}" "$@"
}
build() { # dir
  cmake --build "$1" -j "$jobs"
}
# The same at the lowest priority: it takes only the cores the other lanes leave idle.
build_in_background() { # dir
  nice -n 19 cmake --build "$1" -j "$jobs"
}
run_ctest() { # dir, extra ctest args...
  local dir=$1; shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

# Sets cpu_now: the CPU seconds (user + system) of this shell's finished child processes
# (times runs in this shell: in a command substitution it would count the subshell's).
child_cpu() {
  local out
  out=$(mktemp)
  times >"$out"
  cpu_now=$(awk 'NR == 2 {
         t = 0
         for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
         printf "%d", t
       }' "$out")
  rm -f "$out"
}
duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# step <name> <log> <command...>: runs the command into the log and prints its line; on
# failure prints the log, and returns non-zero.
step() {
  local name=$1 log=$2; shift 2
  local t0 c0 rc=0
  t0=$(date +%s)
  child_cpu
  c0=$cpu_now
  "$@" >>"$log" 2>&1 || rc=$?
  child_cpu
  local wall=$(($(date +%s) - t0)) cpu=$((cpu_now - c0))
  if [ "$rc" -ne 0 ]; then
    printf '== %s FAILED (exit %d) after %s; its log, %s:\n%s\n== end of %s\n' \
      "$name" "$rc" "$(duration "$wall")" "$log" "$(cat "$log")" "$name"
    return "$rc"
  fi
  printf '== %-34s %8s, CPU %s\n' "$name" "$(duration "$wall")" "$(duration "$cpu")"
}

# test_step <name> <tree> [ctest args...]: a tree's tests; ctest's closing summary is
# printed whole (one write, so that lanes do not interleave inside it).
test_step() {
  local name=$1 tree=$2; shift 2
  local log=$logs/$tree-tests.log
  step "$name" "$log" run_ctest "build/$tree" "$@" || return 1
  printf '%s\n' "$(sed -n '/tests passed, /,$p' "$log")"
}

echo "== $jobs cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
t_start=$(date +%s)
child_cpu
c_start=$cpu_now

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
  echo "$wait_all" >"$logs/wineprefix.status"
) >"$logs/wineprefix.log" 2>&1 &
prefix_job=$!
# Waits for the prefixes from any lane (a lane is no parent of the job: no wait there).
prefixes_made() {
  tail --pid="$prefix_job" -f /dev/null
  [ "$(cat "$logs/wineprefix.status" 2>/dev/null)" == 0 ]
}

native_lane() {
  test_step "native tests" native
}

windows_lane() {
  step "Wine prefixes" "$logs/wineprefix.log" prefixes_made
  step "Windows configure (mingw-w64)" "$logs/mingw-build.log" \
    configure build/mingw -g0 \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DTS770_BENCH=OFF -DTS770_BVUSBHOST="$root/build/native/platform/wine-host/bvusbhost.dll.so"
  step "Windows build" "$logs/mingw-build.log" build build/mingw
  test_step "Windows tests (under Wine)" mingw
}

sanitizer_lane() {
  step "ASan+UBSan configure" "$logs/asan-build.log" \
    configure build/asan -gline-tables-only -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DTS770_SANITIZE=ON -DTS770_FUZZ=ON -DTS770_BENCH=OFF
  step "ASan+UBSan build" "$logs/asan-build.log" build_in_background build/asan
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    test_step "ASan+UBSan tests" asan
}

tsan_lane() {
  step "TSan build and runs" "$logs/tsan.log" env JOBS="$jobs" BUILD_NICENESS=19 bash scripts/tsan-tree.sh
  grep '^== TSan:' "$logs/tsan.log"
}

# Each lane in a subshell of its own, which ends at its first failing step. The sanitizer
# lanes need nothing of the native tree, so their builds start at once, in the background
# of the native and Windows builds, which are the critical path (the Windows tree takes
# the native tree's Wine host module).
sanitizer_lane &
sanitizer_pid=$!
tsan_lane &
tsan_pid=$!
failed=()
if step "native configure" "$logs/native-build.log" \
  configure build/native -g0 -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ &&
  step "native build" "$logs/native-build.log" build build/native; then
  native_lane &
  native_pid=$!
  windows_lane &
  windows_pid=$!
  wait "$native_pid" || failed+=(native)
  wait "$windows_pid" || failed+=(Windows)
else
  failed+=(native Windows)
fi
wait "$sanitizer_pid" || failed+=(sanitizers)
wait "$tsan_pid" || failed+=(TSan)

total=$(($(date +%s) - t_start))
child_cpu
echo "== all trees: $(duration "$total"), CPU $(duration $((cpu_now - c_start))), load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ ${#failed[@]} -ne 0 ]; then
  echo "== FAILED: ${failed[*]} (logs in $logs/)"
  exit 1
fi
