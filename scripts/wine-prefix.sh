#!/usr/bin/env bash
# Creates the project's Wine prefix once: no desktop integration, unmanaged windows
# (a managed window stalls two seconds on every close), and the Wine fonts.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
# TS770_WINE_MANAGED=1: the desktop's window manager manages the windows (Wine's own
# default), as on a desktop; a window that owns others then stays behind them, as on
# Windows. Set once per prefix.
managed() {
  if [ -n "${TS770_WINE_MANAGED:-}" ] && [ ! -f "$WINEPREFIX/.ts770-managed" ]; then
    if "$TS770_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d Y /f \
      >/dev/null 2>&1; then
      touch "$WINEPREFIX/.ts770-managed"
    fi
  fi
}
if [ -f "$WINEPREFIX/.ts770-ready" ]; then
  managed
  exit 0
fi
mkdir -p "$WINEPREFIX"
"$TS770_WINE" wineboot -i >/dev/null 2>&1 || true
"$TS770_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
"$wineserver_bin" -w 2>/dev/null || true
touch "$WINEPREFIX/.ts770-ready"
managed
