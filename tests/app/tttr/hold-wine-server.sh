#!/bin/sh
# Holds the Wine server of the prefix $WINEPREFIX still (SIGSTOP) for $1 seconds, as
# another program that keeps it busy does; started by a test under Wine. The server is
# the one whose working directory is the prefix's server folder, server-DEVICE-INODE
# of the prefix (under /tmp/.wine-UID, or a folder of its own under /tmp as Debian's
# Wine makes it). Once the server runs again it writes "held" into the file $2, if given.
# Exit 0 then; 3 when no server was found.
hold=${1:?seconds}
result=${2:-/dev/null}
prefix=${WINEPREFIX:-$HOME/.wine}
name=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
  cwd=$(readlink "/proc/$p/cwd") || continue
  if [ "$(basename "$cwd")" = "$name" ]; then
    kill -STOP "$p" || exit 3
    sleep "$hold"
    kill -CONT "$p"
    echo held >"$result"
    exit 0
  fi
done
exit 3
