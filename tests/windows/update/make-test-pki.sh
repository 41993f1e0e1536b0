#!/usr/bin/env bash
# Makes the certificates of the HTTPS update test in <folder> (once) and installs the
# test certificate authority into the system trust store (only when it is not there):
#   ca.pem                 the test authority, installed as ts770-update-test-ca-<tag>.crt
#   server-*               a certificate for 127.0.0.1 signed by it (the address both as
#                          IP and as DNS entry: Wine's name check reads only DNS entries)
#   wrongname-*            a certificate for the name wrong.invalid signed by it
#   unknown-*              a certificate for 127.0.0.1 from an authority nobody trusts
set -euo pipefail
pki=$1
mkdir -p "$pki"
cd "$pki"

make_ca() { # name
  [ -s "$1.pem" ] && return
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 3650 \
    -subj "/CN=Tessarin 770 test authority $1" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
make_cert() { # name ca subjectAltName
  [ -s "$1-chain.pem" ] && return
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
  printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" \
    -days 3650 -extfile "$1.ext" 2>/dev/null
  cat "$1.pem" "$2.pem" >"$1-chain.pem"
}

make_ca ca
make_ca rogue
make_cert server ca "IP:127.0.0.1,DNS:127.0.0.1"
make_cert wrongname ca "DNS:wrong.invalid"
make_cert unknown rogue "IP:127.0.0.1,DNS:127.0.0.1"

# One installed file per folder of certificates (named by the folder's path), so that
# several build trees can test side by side; a folder made anew replaces its own.
tag=$(printf '%s' "$(pwd -P)" | sha1sum | cut -c1-12)
installed=/usr/local/share/ca-certificates/ts770-update-test-ca-$tag.crt
if ! cmp -s ca.pem "$installed"; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo mkdir -p /usr/local/share/ca-certificates
  (
    flock 9
    $sudo cp ca.pem "$installed"
    $sudo update-ca-certificates >/dev/null
  ) 9>"${TMPDIR:-/tmp}/ts770-update-ca.lock"
fi
