#!/usr/bin/env bash
# The fuzz target's reach from its seed corpus alone (no mutation): the reader of every
# part of a measurement file must be run, so that a bounded run starts from there:
#   check-fuzz-reach.sh <tff_read_fuzz> <corpus>
set -euo pipefail
fuzzer=$1 corpus=$2
coverage=$("$fuzzer" -runs=0 -print_coverage=1 "$corpus" 2>&1)
failed=0 passed=0
for function in TffValidityCheck VerifyFileChecksum ReadT3Records HistogramT3File \
                HistogramT3Records T3CountRate ReadHistogramCurves ReadCountArray; do
  if grep -Eq "^COVERED_FUNC: .*[ :]${function}\(" <<<"$coverage"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1)); echo "not reached from the seeds: $function"
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
