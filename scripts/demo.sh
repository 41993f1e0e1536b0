#!/usr/bin/env bash
# Starts the acquisition program against the emulated instrument: installs what is
# missing, builds the Wine host module and the emulator natively and the program with
# mingw-w64, then runs the program under Wine inside the emulator's environment.
# Without a display the program runs on a virtual one (Xvfb). A second start finds
# everything in place: it installs nothing and only checks that the builds are current.
# A file named on the command line (a Linux path, relative to the folder the script was
# started in) is handed to the program as its Wine path, so the program opens it, or
# names that folder when it finds no such file.
set -euo pipefail
caller=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
source scripts/wine-args.sh
mapfile -t program_args < <(ts770_wine_args "$caller" "$@")

bash scripts/install-deps.sh
# A prefix of its own whose windows the desktop's window manager manages: the panels
# then stay in front of the main window, as on Windows. Always its own: a prefix the
# user exported is theirs, and managing its windows would change it for good.
export WINEPREFIX=$root/build/wineprefix-demo TS770_WINE_MANAGED=1
bash scripts/wine-prefix.sh

# A tree is configured once; later builds re-run CMake themselves when its files change.
if [ ! -f build/native/build.ninja ]; then
  cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build/native -j "$jobs" --target bvusbhost ts770-emulate
if [ ! -f build/mingw/build.ninja ]; then
  cmake -S . -B build/mingw -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DTS770_BENCH=OFF >/dev/null
fi
cmake --build build/mingw -j "$jobs" --target Tessarin770

# The program looks for the Wine host module beside itself.
cp -u build/native/platform/wine-host/bvusbhost.dll.so build/mingw/app/

run=(build/native/simulator/usbfs/ts770-emulate -- bash scripts/wine-run.sh build/mingw/app/Tessarin770.exe ${program_args[@]+"${program_args[@]}"})
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a "${run[@]}"
fi
exec "${run[@]}"
