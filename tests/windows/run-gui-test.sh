#!/usr/bin/env bash
# Runs one Windows GUI test under Wine on a private X display:
#   run-gui-test.sh <seconds> <test.exe> [arguments...]
# Starts Xvfb on a free display (xvfb-run -a), bounds the run with timeout, and hands
# the test its artifact folder (TS770_ARTIFACTS_DIR) and the program it may start
# (TS770_PROGRAM_PATH) as Windows paths. With TS770_EMULATE_PATH set the test runs
# inside that launcher of emulated instruments (its environment reaches every Wine
# process the test starts), with the launcher options TS770_EMULATE_ARGS holds.
#
# GUI runs use a Wine prefix of their own: Wine binds its desktop to the X display of
# the first process of a prefix, so a prefix shared with other runs may point at a
# display that is gone. Each run ends its prefix's Wine processes before its X server
# goes away (the GUI tests never run in parallel: ctest resource lock).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=$1
shift
export WINEPREFIX=${TS770_GUI_WINEPREFIX:-$root/build/wineprefix-gui}
source "$root/scripts/wine-env.sh"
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

# Inside the X session: the bounded test run, then the end of this prefix's Wine processes.
launcher=()
if [ -n "${TS770_EMULATE_PATH:-}" ]; then
  read -r -a emulate_args <<<"${TS770_EMULATE_ARGS:-}"
  launcher=("$TS770_EMULATE_PATH" "${emulate_args[@]}" --)
fi
inner='rc=0; timeout --kill-after=10 "$0" "$@" || rc=$?; "$TS770_WINESERVER" -k 2>/dev/null; exit $rc'
export TS770_WINESERVER=$wineserver_bin
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c "$inner" "$seconds" "${launcher[@]}" "$TS770_WINE" "$@"
