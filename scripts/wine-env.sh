# Sourced by the scripts that run Windows binaries: one Wine prefix per checkout.
ts770_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$ts770_root/build/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;wineusb.sys=d"}
export WINEARCH=win64
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
if command -v wine64 >/dev/null 2>&1; then
  TS770_WINE=$(command -v wine64)
elif [ -x /usr/lib/wine/wine64 ]; then
  TS770_WINE=/usr/lib/wine/wine64
else
  TS770_WINE=wine
fi
export TS770_WINE
