#!/bin/sh
# Usage: install-deps.sh [native|all]
# Installs, on Debian 12 as root, what building and testing need:
#   native  the native program and its tests
#   all     also the Windows program (mingw-w64) and what runs and checks it
#           (Wine, icoutils, Python)
# Packages already present are left alone; nothing is installed without need.
set -eu
set -- "${1:-all}"
packages="cmake ninja-build g++ libgtest-dev"
[ "$1" = all ] && packages="$packages g++-mingw-w64-x86-64-win32 wine wine64 icoutils python3"

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
    missing="$missing $package"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root, or install these packages first." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq $missing >/dev/null
