#!/usr/bin/env bash
# Checks the demo's start-up steps without starting the program:
# - with every package of install-deps.sh installed (as after a first start), the script
#   asks the package manager nothing: apt-get and sudo in front of PATH record any call;
# - the program's arguments: Linux paths become the Wine paths the program can open.
#   demo_script_test.sh <source root>
set -uo pipefail
root=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/ts770-demo-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A second start: install-deps.sh must not reach apt-get when all is in place.
mkdir -p "$work/bin"
for tool in apt-get sudo; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
missing=$(sed -n '/^packages=(/,/^)/p' "$root/scripts/install-deps.sh" | sed '1d;$d' | tr ' ' '\n' |
  while read -r p; do
    [ -z "$p" ] && continue
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done)
# Every name must be one a start can install and dpkg can then report: a virtual name
# (provided by another package) never shows as installed.
for p in $missing; do
  if apt-cache show "$p" >/dev/null 2>&1 && [ -n "$(apt-cache show "$p" 2>/dev/null)" ]; then
    echo "note: $p is not installed on this machine (real package)"
  else
    fail "install-deps.sh names $p, which is no installable package (virtual or unknown)"
  fi
done
if [ -z "$missing" ]; then
  out=$(PATH="$work/bin:$PATH" bash "$root/scripts/install-deps.sh" 2>&1) || fail "install-deps.sh: $out"
  [ -f "$work/calls" ] && fail "second start called the package manager: $(cat "$work/calls")"
fi

# The command line: a table of (argument, what the program gets), from a folder with a
# data file, a file with a blank in its name, and a sub-folder.
mkdir -p "$work/data/sub dir"
touch "$work/data/run1.bhu" "$work/data/sub dir/run 2.btu"
source "$root/scripts/wine-args.sh"
w() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
data=$(realpath "$work/data")
check() {
  local expected=$2 got
  got=$(cd "$data" && ts770_wine_args "$data" "$1")
  [ "$got" == "$expected" ] || fail "argument [$1]: got [$got], expected [$expected]"
}
check "run1.bhu" "$(w "$data/run1.bhu")"
check "./run1.bhu" "$(w "$data/run1.bhu")"
check "sub dir/run 2.btu" "$(w "$data/sub dir/run 2.btu")"
check "$data/sub dir/../run1.bhu" "$(w "$data/run1.bhu")"
check "../data/missing.bhu" "$(w "$data/missing.bhu")"  # the program says it is missing
check "C:\\data\\run1.bhu" "C:\\data\\run1.bhu"
check "-n" "-n"
check "/p" "/p"
check "plain" "plain"
# Several arguments keep their order, one per line.
mapfile -t got < <(ts770_wine_args "$data" run1.bhu "sub dir/run 2.btu")
[ "${#got[@]}" -eq 2 ] && [ "${got[0]}" == "$(w "$data/run1.bhu")" ] &&
  [ "${got[1]}" == "$(w "$data/sub dir/run 2.btu")" ] || fail "two arguments: ${got[*]}"

# demo.sh hands the converted arguments to the program, resolved from the caller's folder.
grep -q 'ts770_wine_args "$caller" "$@"' "$root/scripts/demo.sh" ||
  fail "demo.sh does not convert its arguments"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "demo script checks passed"
