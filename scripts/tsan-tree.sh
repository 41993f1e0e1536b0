#!/usr/bin/env bash
# The threaded parts' tests under ThreadSanitizer, in a small tree of their own
# (build/tsan: only their test programs are built):
#   - the recording engine: its threads, ring, stop and correlator feed;
#   - the correlator's engine and counting: the worker pool, the compute pass, the feeds;
#   - the library's initialisation, whose rate reads race a re-initialisation;
#   - the simulator's streamed records, whose events its sources make on a thread ahead.
#
#   bash scripts/tsan-tree.sh                  every test program below
#   bash scripts/tsan-tree.sh test_corr_counter  only the named ones
#
# JOBS sets the build's parallel jobs (default 3, so that a developer's machine stays
# usable; CI gives it every core), BUILD_NICENESS the build's niceness (CI builds it at
# the lowest priority, beside its other trees; the runs keep the normal one). CI
# (scripts/build-and-test.sh) runs it in a lane of its own, beside the sanitizer tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-3}

# Each test program and the GoogleTest filter of the tests to run under TSan.
declare -A filters=(
  [test_tttr_recorder]='*'
  [test_correlator_engine]='*'
  [test_corr_counter]='*'
  [test_device_open_init]='Initialize.*'
  [test_sim_tttr]='Rates/TttrSourcesAhead.*'
)
if [ $# -gt 0 ]; then
  programs=("$@")
else
  programs=(test_tttr_recorder test_correlator_engine test_corr_counter test_device_open_init
    test_sim_tttr)
fi
for program in "${programs[@]}"; do
  if [ -z "${filters[$program]:-}" ]; then
    echo "tsan-tree: no TSan run for '$program' (one of: ${!filters[*]})" >&2
    exit 2
  fi
done

# ccache, where the machine has it, serves what an earlier build made (paths relative
# to the checkout, as in scripts/build-and-test.sh).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
# A unity build with line tables only: the tree is built to be run, and TSan's reports
# need no more than file and line.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTS770_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTS770_TSAN=ON -DTS770_BENCH=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" -DCMAKE_UNITY_BUILD=ON \
  "${launcher[@]}" >/dev/null
nice -n "${BUILD_NICENESS:-0}" cmake --build build/tsan -j "$jobs" --target "${programs[@]}"

# The programs run side by side (each is mostly one thread's waits and TSan's slowdown),
# each into its log; a log is shown whole when its program failed.
failed=0
pids=()
for program in "${programs[@]}"; do
  # Found by name: the tree's folders follow the sources'.
  path=$(find build/tsan/tests -type f -name "$program" -perm -u+x | head -n 1)
  if [ -z "$path" ]; then
    echo "tsan-tree: $program was not built" >&2
    exit 1
  fi
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$path" --gtest_filter="${filters[$program]}" --gtest_brief=1 >"build/tsan/$program.log" 2>&1 &
  pids+=($!)
done
for i in "${!programs[@]}"; do
  program=${programs[$i]}
  if wait "${pids[$i]}"; then
    echo "== TSan: $program (${filters[$program]}): $(grep -E '^\[  PASSED  \]' "build/tsan/$program.log")"
  else
    echo "== TSan: $program (${filters[$program]}) FAILED:"
    cat "build/tsan/$program.log"
    failed=1
  fi
done
exit $failed
