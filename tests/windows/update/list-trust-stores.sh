#!/usr/bin/env bash
# What the system's trust stores hold, for the HTTPS update tests to compare before and
# after a run (trust-test-ca.sh adds and removes the run's test authority):
#   list-trust-stores.sh stores <id> <ca.pem>   the links of the certificate folder, whether
#                                               the bundle holds the authority of ca.pem, and
#                                               (where update-ca-certificates has Java's hook)
#                                               the Java keystore; without the test
#                                               authorities of other runs, which come and go
#                                               meanwhile
#   list-trust-stores.sh keystore               the Java keystore's entries, one alias a line
#                                               (nothing without keytool)
set -euo pipefail
certs=/etc/ssl/certs
java_hook=/etc/ca-certificates/update.d/jks-keystore
keystore=$certs/java/cacerts
prefix=ts770-update-test-ca-

keystore_aliases() {
  [ -e "$keystore" ] && command -v keytool >/dev/null || return 0
  local storepass=changeit
  if [ -r /etc/default/cacerts ]; then
    storepass=$(. /etc/default/cacerts; echo "${storepass:-changeit}")
  fi
  keytool -list -keystore "$keystore" -storepass "$storepass" 2>/dev/null </dev/null |
    sed -n 's/^\([^,]*\), .*trustedCertEntry.*/\1/p' | sort
}

# Lines without any test authority, then those of this run's (by its id).
this_run_only() { # id
  local lines
  lines=$(cat)
  grep -v "$prefix" <<<"$lines" || true
  grep -E "$prefix$1[.]" <<<"$lines" || true
}

case $1 in
  keystore)
    keystore_aliases
    ;;
  stores)
    id=$2 ca=$3
    echo "== links of $certs"
    find "$certs" -maxdepth 1 -type l -printf '%f -> %l\n' | sort | this_run_only "$id"
    echo "== the bundle holds this run's authority"
    grep -qF "$(sed -n 2p "$ca")" "$certs/ca-certificates.crt" && echo yes || echo no
    if [ -e "$java_hook" ]; then
      echo "== Java keystore"
      if command -v keytool >/dev/null; then
        keystore_aliases | this_run_only "$id"
      elif [ -e "$keystore" ]; then
        sha256sum <"$keystore"
      fi
    fi
    ;;
esac
