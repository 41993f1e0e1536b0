#!/usr/bin/env bash
# Runs one Windows GUI test under Wine on a private X display:
#   run-gui-test.sh <seconds> <test.exe> [arguments...]
# Starts Xvfb on a display number it picks itself, bounds the run with timeout, and hands
# the test its artifact folder (TS770_ARTIFACTS_DIR) and the program it may start
# (TS770_PROGRAM_PATH) as Windows paths. With TS770_EMULATE_PATH set the test runs
# inside that launcher of emulated instruments (its environment reaches every Wine
# process the test starts), with the launcher options TS770_EMULATE_ARGS holds.
#
# GUI runs use Wine prefixes of their own, one per lane: Wine binds its desktop to the X
# display of the first process of a prefix, so a prefix serves one display at a time.
# ctest hands each GUI test a lane (the gui_lane resource of tests/windows/CMakeLists.txt),
# so that GUI tests of different lanes run side by side; a run without one takes lane 0.
# A lock on the lane's prefix keeps any two runs apart all the same, and each run ends
# its prefix's Wine processes before its X server goes away.
#
# TS770_GUI_CPUS (a taskset list such as 0-2) keeps the test and everything it starts on
# those processors: a test that must outrun the program's correlator, whatever the
# machine, gives it few, and leaves the others to the tests beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=$1
shift

lane=0
if [[ ${CTEST_RESOURCE_GROUP_0_GUI_LANE:-} =~ ^id:([0-9]+), ]]; then lane=${BASH_REMATCH[1]}; fi
export WINEPREFIX=${TS770_GUI_WINEPREFIX:-$root/build/wineprefix-gui}-$lane
if [ -z "${TS770_GUI_LANE_LOCKED:-}" ]; then
  # flock -o: the lock stays with flock itself, never with a Wine process that outlives us.
  mkdir -p "$(dirname "$WINEPREFIX")"
  export TS770_GUI_LANE_LOCKED=1
  exec flock -o "$WINEPREFIX.lock" bash "$0" "$seconds" "$@"
fi

source "$root/scripts/wine-env.sh"
# TS770_GUI_WINDOW_MANAGER names a window manager to run on the display, managing Wine's
# windows as a desktop does (give such tests a prefix of their own: TS770_GUI_WINEPREFIX).
if [ -n "${TS770_GUI_WINDOW_MANAGER:-}" ]; then export TS770_WINE_MANAGED=1; fi
bash "$root/scripts/wine-prefix.sh"
wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
"$wineserver_bin" -k 2>/dev/null || true  # a stale desktop of an earlier display

to_windows() { printf 'Z:%s' "${1//\//\\}"; }
if [ -n "${TS770_ARTIFACTS_DIR:-}" ]; then
  mkdir -p "$TS770_ARTIFACTS_DIR"
  export TS770_ARTIFACTS=$(to_windows "$TS770_ARTIFACTS_DIR")
fi
if [ -n "${TS770_PROGRAM_PATH:-}" ]; then
  export TS770_PROGRAM=$(to_windows "$TS770_PROGRAM_PATH")
fi

# Xvfb takes the first free display number and writes it once it accepts clients: no
# two servers can take the same number, as runs that guess a free one may.
exec {display_out}< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
display=""
read -r -t 60 -u "$display_out" display || true
if ! [[ $display =~ ^[0-9]+$ ]]; then
  echo "Xvfb did not start"
  exit 1
fi
export DISPLAY=:$display
unset XAUTHORITY
if [ -n "${TS770_GUI_WINDOW_MANAGER:-}" ]; then
  "$TS770_GUI_WINDOW_MANAGER" >/dev/null 2>&1 &
  wm_pid=$!
  trap 'kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
  # Up once it has named itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

launcher=()
if [ -n "${TS770_EMULATE_PATH:-}" ]; then
  read -r -a emulate_args <<<"${TS770_EMULATE_ARGS:-}"
  launcher=("$TS770_EMULATE_PATH" "${emulate_args[@]}" --)
fi
pin=()
if [ -n "${TS770_GUI_CPUS:-}" ]; then pin=(taskset -c "$TS770_GUI_CPUS"); fi
rc=0
timeout --kill-after=10 "$seconds" "${pin[@]}" "${launcher[@]}" "$TS770_WINE" "$@" || rc=$?
"$wineserver_bin" -k 2>/dev/null || true
# A program that the server's end left behind (a test terminated it while the server went
# away) would hold ctest's output pipe: end every Windows program of this lane's prefix.
for proc in /proc/[0-9]*; do
  program=""
  read -r -d '' program 2>/dev/null <"$proc/cmdline" || true
  [[ ${program,,} == *.exe ]] || continue
  grep -qzxF "WINEPREFIX=$WINEPREFIX" "$proc/environ" 2>/dev/null || continue
  kill -9 "${proc#/proc/}" 2>/dev/null || true
done
exit $rc
