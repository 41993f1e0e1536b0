#!/usr/bin/env bash
# Trusts or stops trusting a test certificate authority in the system trust store, which
# Wine reads (needs root, or sudo):
#   trust-test-ca.sh add <ca.pem> <id>      installs it as ts770-update-test-ca-<id>.crt
#   trust-test-ca.sh remove <id>            removes that file again
# The id is the test run's process id: each run adds and removes its own file, so runs
# side by side never take each other's authority away, and an add first removes the
# files of runs whose process is gone (killed before they could remove theirs), and
# those that earlier versions of the test left for good (named by a folder hash; taken
# away once they are three hours old, when no run of such a version can still use them).
set -euo pipefail
action=$1
store=/usr/local/share/ca-certificates
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

refresh() { $sudo update-ca-certificates >/dev/null 2>&1; }

(
  flock 9
  case $action in
    add)
      ca=$2 id=$3
      $sudo mkdir -p "$store"
      for f in "$store"/ts770-update-test-ca-*.crt; do
        [ -e "$f" ] || continue
        other=${f##*-ca-}; other=${other%.crt}
        if [[ $other =~ ^[0-9]+$ ]]; then
          if ! kill -0 "$other" 2>/dev/null; then $sudo rm -f "$f"; fi
        elif [ -n "$(find "$f" -mmin +180)" ]; then
          $sudo rm -f "$f"
        fi
      done
      $sudo cp "$ca" "$store/ts770-update-test-ca-$id.crt"
      refresh
      ;;
    remove)
      id=$2
      if [ -e "$store/ts770-update-test-ca-$id.crt" ]; then
        $sudo rm -f "$store/ts770-update-test-ca-$id.crt"
        refresh
      fi
      ;;
  esac
) 9>"${TMPDIR:-/tmp}/ts770-update-ca.lock"
