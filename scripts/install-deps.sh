#!/usr/bin/env bash
# Installs the Debian 12 packages that the build and the tests need.
# Idempotent: when everything is present it only checks and returns. Every name is a
# real package, never a virtual one that another package provides: dpkg never reports a
# virtual name as installed, so it would send every run to the network.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libusb-1.0-0-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  umockdev libumockdev-dev pkg-config
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64 wine64-tools libwine-dev fonts-wine
  xvfb xauth imagemagick ccache openbox x11-utils
  libssl-dev openssl ca-certificates
  cups cups-client printer-driver-cups-pdf poppler-utils
)

# One query for all of them (a start of the demo runs this every time).
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '/ install ok installed$/ {printf "%s ", $1}')"
missing=()
for p in "${packages[@]}"; do
  if [[ $installed != *" $p "* ]]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
