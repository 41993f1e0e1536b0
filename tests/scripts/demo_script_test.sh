#!/usr/bin/env bash
# Checks the demo's start-up steps without starting the program:
# - with every package of install-deps.sh installed (as after a first start), the script
#   asks the package manager nothing: apt-get and sudo in front of PATH record any call;
# - the program's arguments: Linux paths become the Wine paths the program can open;
# - demo.sh's own start: its own Wine prefix whatever the user exported, and a file name
#   resolved from the folder the user started in.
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
check "rnu1.bhu" "$(w "$data/rnu1.bhu")"  # mistyped: reported in the user's folder
# Several arguments keep their order, one per line.
mapfile -t got < <(ts770_wine_args "$data" run1.bhu "sub dir/run 2.btu")
[ "${#got[@]}" -eq 2 ] && [ "${got[0]}" == "$(w "$data/run1.bhu")" ] &&
  [ "${got[1]}" == "$(w "$data/sub dir/run 2.btu")" ] || fail "two arguments: ${got[*]}"

# demo.sh itself, in a copy of the scripts with its builds in place, started from the
# data folder by a user who has a Wine prefix of their own exported. Stand-ins for the
# package query, the build, Wine, the emulator and Xvfb record what they are asked.
copy=$work/checkout
mkdir -p "$copy/build/native/platform/wine-host" "$copy/build/native/simulator/usbfs" \
  "$copy/build/mingw/app" "$work/user-prefix" "$work/demo-bin"
cp -r "$root/scripts" "$copy/"
touch "$copy/build/native/build.ninja" "$copy/build/mingw/build.ninja" \
  "$copy/build/native/platform/wine-host/bvusbhost.dll.so" "$work/user-prefix/system.reg"
stand_in() { # path, body
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$1"
  chmod +x "$1"
}
stand_in "$work/demo-bin/dpkg-query" 'for p in "${@:3}"; do echo "$p install ok installed"; done'
stand_in "$work/demo-bin/cmake" 'exit 0'
stand_in "$work/demo-bin/wineserver" 'exit 0'
stand_in "$work/demo-bin/wine64" "echo \"WINEPREFIX=\$WINEPREFIX wine \$*\" >>'$work/wine-calls'"
stand_in "$work/demo-bin/xvfb-run" '[ "$1" == -a ] && shift; exec "$@"'
stand_in "$copy/build/native/simulator/usbfs/ts770-emulate" 'shift; exec "$@"'  # after --
demo_out=$(cd "$data" && WINEPREFIX=$work/user-prefix DISPLAY="" \
  PATH="$work/demo-bin:$PATH" timeout 60 bash "$copy/scripts/demo.sh" rnu1.bhu 2>&1) ||
  fail "demo.sh: $demo_out"
wine_calls=$(cat "$work/wine-calls" 2>/dev/null)
grep -q "WINEPREFIX=$work/user-prefix " <<<"$wine_calls" &&
  fail "demo.sh used the user's own prefix: $wine_calls"
[ "$(ls -A "$work/user-prefix")" == system.reg ] || fail "the user's prefix changed"
program_call="WINEPREFIX=$copy/build/wineprefix-demo wine build/mingw/app/Tessarin770.exe $(w "$data/rnu1.bhu")"
grep -qxF "$program_call" <<<"$wine_calls" ||
  fail "the program's start: got [$wine_calls], expected a line [$program_call]"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "demo script checks passed"
