#!/usr/bin/env bash
# Starts the acquisition program against the emulated instrument: installs what is
# missing, builds the Wine host module and the emulator natively and the program with
# mingw-w64, then runs the program under Wine inside the emulator's environment.
# Without a display the program runs on a virtual one (Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/install-deps.sh
# A prefix of its own whose windows the desktop's window manager manages: the panels
# then stay in front of the main window, as on Windows.
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-demo} TS770_WINE_MANAGED=1
bash scripts/wine-prefix.sh

cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$jobs" --target bvusbhost ts770-emulate
cmake -S . -B build/mingw -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTS770_BENCH=OFF >/dev/null
cmake --build build/mingw -j "$jobs" --target Tessarin770

# The program looks for the Wine host module beside itself.
cp build/native/platform/wine-host/bvusbhost.dll.so build/mingw/app/

run=(build/native/simulator/usbfs/ts770-emulate -- bash scripts/wine-run.sh build/mingw/app/Tessarin770.exe "$@")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "${run[@]}"
fi
exec "${run[@]}"
