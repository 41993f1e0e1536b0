#!/usr/bin/env bash
# Runs the WinINet update test under Wine against its own loopback update server:
#   run-update-test.sh <http|https> <seconds> <ts770-update-server> <test.exe> [gtest arguments...]
# With TS770_UPDATE_GUI set the test drives windows and runs through run-gui-test.sh.
# Starts the server (127.0.0.1, ports of the system's choice, bounded in requests and
# lifetime; TS770_UPDATE_ZIP_SIZE sets the size of its archive), hands the test the
# server's port file (TS770_UPDATE_INFO), and stops the server when the test ends. For
# https it first makes a new test certificate authority and certificates (in the run's
# own folder), trusts the authority in the system trust store that Wine reads for the
# run only (needs root; removed again when the run ends, however it ends, and the run
# fails when the trust stores then differ from before), and adds three
# listeners whose certificates must be refused: one for another name, one from an
# unknown authority, one for a name outside what the test authority may vouch for.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
mode=$1 seconds=$2 server=$3 test_exe=$4
shift 4
source "$root/scripts/wine-env.sh"
bash "$root/scripts/wine-prefix.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/ts770-update.XXXXXX")
server_pid=""
trusted=""
cleanup() {
  local rc=$?
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$trusted" ]; then
    bash "$here/trust-test-ca.sh" remove "$trusted" || true
    bash "$here/list-trust-stores.sh" stores "$trusted" "$pki/ca.pem" >"$work/stores-after" || true
    if ! diff -u "$work/stores-before" "$work/stores-after"; then
      echo "the trust stores differ from before the run (above)"
      rc=1
    fi
  fi
  rm -rf "$work"
  exit $rc
}
trap cleanup EXIT
# A signal ends the script through its exit, so the authority goes all the same.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

server_args=(--info "$work/ports" --max-requests 400 --lifetime $((seconds + 30)))
if [ -n "${TS770_UPDATE_ZIP_SIZE:-}" ]; then server_args+=(--zip-size "$TS770_UPDATE_ZIP_SIZE"); fi
if [ "$mode" = https ]; then
  pki=$work/pki
  bash "$here/make-test-pki.sh" "$pki"
  bash "$here/list-trust-stores.sh" stores $$ "$pki/ca.pem" >"$work/stores-before"
  trusted=$$
  bash "$here/trust-test-ca.sh" add "$pki/ca.pem" "$trusted"
  server_args+=(--tls "$pki/server-chain.pem" "$pki/server.key"
                --extra-tls wrongname "$pki/wrongname-chain.pem" "$pki/wrongname.key"
                --extra-tls unknownca "$pki/unknown-chain.pem" "$pki/unknown.key"
                --extra-tls outside "$pki/outside-chain.pem" "$pki/outside.key")
  export TS770_UPDATE_TLS=1
fi
"$server" "${server_args[@]}" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 200); do  # at most 10 s for the server to listen
  [ -s "$work/ports" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; exit 1; }
  sleep 0.05
done
[ -s "$work/ports" ] || { echo "update server did not start"; exit 1; }

export TS770_UPDATE_INFO="Z:${work//\//\\}\\ports"
rc=0
if [ -n "${TS770_UPDATE_GUI:-}" ]; then
  # A window test: on a private X display of its own (run-gui-test.sh bounds it too).
  timeout --kill-after=10 $((seconds + 30)) bash "$here/../run-gui-test.sh" "$seconds" \
    "$test_exe" "$@" || rc=$?
else
  timeout --kill-after=10 "$seconds" bash "$root/scripts/wine-run.sh" "$test_exe" "$@" || rc=$?
fi
kill "$server_pid" 2>/dev/null || true
wait "$server_pid" 2>/dev/null || true
server_pid=""
echo "--- update server log"
cat "$work/server.log"
exit $rc
