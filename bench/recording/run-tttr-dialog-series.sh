#!/usr/bin/env bash
# Recordings through the real program's time-tagged dialogs (tttr_dialog_series_wine.cpp)
# on an emulated instrument at the USB 3 link rate, unattended: an X server of its own,
# the Wine prefix build/wineprefix-series, the launcher of the emulated instrument.
#
#   bench/recording/run-tttr-dialog-series.sh t3|t2 [series options...]
#
# Both modes at 85 M records/s: the 80 MHz sync with both inputs at 42.5 MHz (T2 records
# the two inputs; the program leaves the sync channel off). The options go to the series program (--runs, --seconds,
# --dialog, --folder, --writer); --mode follows the first argument. Needs the native
# tree (build/native: the launcher, the host module) and the Windows tree with the
# benchmarks (build/mingw: Tessarin770 beside the host module, the series program).
# TS770_SERIES_HOURS bounds the whole series (default 4).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:?t3 or t2}
shift
case $mode in
  t3 | t2) inputs=42.5M ;;
  *) echo "the first argument is t3 or t2"; exit 2 ;;
esac
series=$root/build/mingw/bench/recording/tttr_dialog_series_wine.exe
program=$root/build/mingw/tests/windows/emulated/Tessarin770.exe
for f in "$series" "$program" "$root/build/native/simulator/usbfs/ts770-emulate"; do
  [ -e "$f" ] || { echo "missing $f (build the trees first)"; exit 1; }
done
export TS770_GUI_WINEPREFIX=$root/build/wineprefix-series
export TS770_PROGRAM_PATH=$program
export TS770_EMULATE_PATH=$root/build/native/simulator/usbfs/ts770-emulate
export TS770_EMULATE_ARGS="--rate usb3 --sync-rate 80M --input-rate $inputs"
hours=${TS770_SERIES_HOURS:-4}
exec bash "$root/tests/windows/run-gui-test.sh" $((hours * 3600)) "$series" --mode "$mode" "$@"
