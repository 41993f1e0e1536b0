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

# One query for all of them (a start of the demo runs this every time). dpkg-query exits
# 1 when any name is unknown to it, which on a fresh machine is most of them: its status
# lines for the known ones are what counts, its complaints about the others are not.
status_lines=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
installed=" $(awk '/ install ok installed$/ {printf "%s ", $1}' <<<"$status_lines")"
missing=()
for p in "${packages[@]}"; do
  if [[ $installed != *" $p "* ]]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

# Runs apt-get quietly, but shows everything it said when it fails. The variable goes
# through env: sudo hands the command a fresh environment.
apt_get() {
  local log
  log=$(mktemp)
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$log" 2>&1; then
    echo "install-deps: 'apt-get $1' failed:" >&2
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

echo "install-deps: installing ${#missing[@]} of ${#packages[@]} packages: ${missing[*]}"
apt_get update || exit 1
apt_get install -y --no-install-recommends "${missing[@]}" || exit 1
echo "install-deps: installed ${missing[*]}"
