#!/usr/bin/env bash
# Makes the certificates of the HTTPS update test in <folder>, a new set each time:
#   ca.pem                 the test authority; run-update-test.sh trusts it for the run
#   server-*               a certificate for 127.0.0.1 signed by it (the address both as
#                          IP and as DNS entry: Wine's name check reads only DNS entries)
#   wrongname-*            a certificate for other loopback names (localhost, 127.0.0.2)
#                          signed by it: valid, but not for the address the test uses
#   unknown-*              a certificate for 127.0.0.1 from an authority nobody trusts
#   outside-*              a certificate for 127.0.0.1 and a name outside the loopback,
#                          signed by the test authority: its name constraints refuse it
# The authority may only vouch for loopback names (its name constraints), and its key is
# deleted as soon as it has signed, so that while it is trusted it can vouch for nothing
# else.
set -euo pipefail
pki=$1
mkdir -p "$pki"
cd "$pki"

make_ca() { # name
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 30 \
    -subj "/CN=Tessarin 770 test authority $1" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "nameConstraints=critical,permitted;IP:127.0.0.0/255.0.0.0,permitted;DNS:127.0.0.1,permitted;DNS:localhost" \
    2>/dev/null
}
make_cert() { # name ca subjectAltName
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
  printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -out "$1.pem" \
    -days 30 -extfile "$1.ext" 2>/dev/null
  cat "$1.pem" "$2.pem" >"$1-chain.pem"
}

make_ca ca
make_ca rogue
make_cert server ca "IP:127.0.0.1,DNS:127.0.0.1"
make_cert wrongname ca "DNS:localhost,IP:127.0.0.2"
make_cert unknown rogue "IP:127.0.0.1,DNS:127.0.0.1"
make_cert outside ca "IP:127.0.0.1,DNS:127.0.0.1,DNS:update.example.com"
rm -f ca.key rogue.key
