#!/usr/bin/env bash
# Trusts or stops trusting a test certificate authority in the system trust store, which
# Wine reads (needs root, or sudo):
#   trust-test-ca.sh add <ca.pem> <id>       installs it as ts770-update-test-ca-<id>.crt
#   trust-test-ca.sh remove <id>             removes it and all that was made of it
# The id is the test run's process id: each run adds and removes its own authority, so
# runs side by side never take each other's away, and an add first removes the
# authorities of runs whose process is gone (killed before they could remove theirs), and
# those that earlier versions of the test left for good (named by a folder hash; taken
# away once they are three hours old, when no run of such a version can still use them).
#
# Wine reads the certificate folder and its bundle only, so the store is updated without
# update-ca-certificates' hooks: they would copy the authority into other stores (Java's
# keystore) and, as the folder's link of a deleted file is not a removal to them, keep it
# there. What earlier versions left that way (links to deleted files in the folder,
# keystore entries) is removed on add, and the hooks are told of it as
# update-ca-certificates tells them of a certificate it removes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=$1
store=/usr/local/share/ca-certificates
certs=/etc/ssl/certs
hooks=/etc/ca-certificates/update.d
prefix=ts770-update-test-ca-
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# The folder and its bundle rebuilt from the certificate files, no hook run.
refresh() { $sudo update-ca-certificates --hooksdir /dev/null >/dev/null 2>&1; }

# Removes the folder's links of a test authority (its .pem link and the hash links to it).
unlink_authority() { # pem name
  $sudo find "$certs" -maxdepth 1 -type l \( -name "$1" -o -lname "$1" \) -delete
}

# Test authorities whose file is gone but whose traces remain: dangling links in the
# folder, keystore entries. The hooks hear of each as of a removed certificate.
forget_left_overs() {
  local names
  names=$( { find "$certs" -maxdepth 1 -xtype l -name "$prefix*.pem" -printf '%f\n'
             bash "$here/list-trust-stores.sh" keystore | sed -n "s/^debian:\($prefix.*\.pem\)$/\1/p"; } | sort -u)
  local name removed=()
  for name in $names; do
    [ -e "$store/${name%.pem}.crt" ] && continue
    unlink_authority "$name"
    removed+=("-$certs/$name")
  done
  [ ${#removed[@]} -gt 0 ] && [ -d "$hooks" ] || return 0
  run-parts --test -- "$hooks" | while read -r hook; do
    printf '%s\n' "${removed[@]}" | $sudo "$hook" >/dev/null 2>&1 || echo "E: $hook failed" >&2
  done
}

(
  flock 9
  case $action in
    add)
      ca=$2 id=$3
      $sudo mkdir -p "$store"
      for f in "$store/$prefix"*.crt; do
        [ -e "$f" ] || continue
        other=${f##*-ca-}; other=${other%.crt}
        if [[ $other =~ ^[0-9]+$ ]]; then
          if ! kill -0 "$other" 2>/dev/null; then $sudo rm -f "$f"; fi
        elif [ -n "$(find "$f" -mmin +180)" ]; then
          $sudo rm -f "$f"
        fi
      done
      forget_left_overs
      $sudo cp "$ca" "$store/$prefix$id.crt"
      refresh
      ;;
    remove)
      id=$2
      $sudo rm -f "$store/$prefix$id.crt"
      unlink_authority "$prefix$id.pem"
      refresh
      ;;
  esac
) 9>"${TMPDIR:-/tmp}/ts770-update-ca.lock"
