#!/usr/bin/env bash
# The fuzz target's reach from its seed corpus alone (no mutation): the reader of every
# part of a measurement file must be run, so that a bounded run starts from there, and
# the T3 part of the reader well into its branches (its record count, results, length
# of an unfinished recording, record range and histogramming), not only entered:
#   check-fuzz-reach.sh <tff_read_fuzz> <corpus>
# Each function below must be covered with at least the edges given (libFuzzer's count
# of the function's instrumented edges that the seeds ran).
set -euo pipefail
fuzzer=$1 corpus=$2
coverage=$("$fuzzer" -runs=0 -print_coverage=1 "$corpus" 2>&1)
failed=0 passed=0
while read -r function minimum; do
  line=$(grep -E "^COVERED_FUNC: .*[ :]${function}\(" <<<"$coverage" | head -n 1 || true)
  edges=$(sed -nE 's/.* edges: ([0-9]+)\/.*/\1/p' <<<"$line")
  if [ -n "$line" ] && [ "${edges:-0}" -ge "$minimum" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "not reached from the seeds: $function (${edges:-0} edges, at least $minimum wanted)"
  fi
done <<'TABLE'
TffValidityCheck 1
VerifyFileChecksum 1
ReadT3Records 1
HistogramT3File 1
HistogramT3Records 1
T3CountRate 1
ReadHistogramCurves 1
ReadCountArray 1
RecordsToLoad 9
ReadResults 5
TakeResultsOfTheRecords 8
T3FileEndSyncs 8
ChooseRange 12
Histogram 15
TABLE
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
