#!/usr/bin/env bash
# Where the library finds the Wine host module, in a Wine prefix of this test's own
# (it puts a module into that prefix's system folder, which would change every other
# Windows test of the shared prefix):
#   run-host-search-test.sh <prefix> <probe, no host beside> <probe, host beside>
#                           <folder with a stand-in bvusbhost.dll> <bvusbhost.dll.so>
# A stand-in in the current folder must never load; the module beside the program and
# the module installed in the system folder must.
set -euo pipefail
prefix=$1 probe_plain=$2 probe_beside=$3 standin_dir=$4 host_module=$5
root=$(cd "$(dirname "$0")/../../.." && pwd)
export WINEPREFIX=$prefix
bash "$root/scripts/wine-prefix.sh"
system_copy="$WINEPREFIX/drive_c/windows/system32/bvusbhost.dll"
trap 'rm -f "$system_copy"' EXIT
rm -f "$system_copy"

failed=0 passed=0
# check <what> <probe> <expected host: bash glob, lower case, '/' for '\'> <expected wine flag>
check() {
  local line
  line=$(cd "$standin_dir" && timeout 120 bash "$root/scripts/wine-run.sh" "$2" | tr -d '\r' |
         grep '^host=' || true)
  local host=${line#host=}; host=${host% wine=*}
  local wine=${line##* wine=}
  host=$(printf '%s' "$host" | tr 'A-Z\\' 'a-z/')
  # shellcheck disable=SC2053
  if [[ $host == $3 && $wine == "$4" ]]; then
    passed=$((passed + 1)); echo "ok: $1 ($line)"
  else
    failed=$((failed + 1)); echo "FAILED: $1: got '$line', expected host $3 and wine=$4"
  fi
}

check "a stand-in in the current folder is not loaded" "$probe_plain" "none" 0
check "the module beside the program loads" "$probe_beside" "*/host/bvusbhost.dll*" 1
cp "$host_module" "$system_copy"
check "the module in the system folder loads, not the stand-in" "$probe_plain" \
  "c:/windows/system32/bvusbhost.dll" 1
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
