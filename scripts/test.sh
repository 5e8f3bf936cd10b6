#!/bin/sh
# Installs what is missing, builds the native and the Windows program, and
# runs every test: the native build directly, the Windows build under Wine,
# and the dialogue and file tests once more under the sanitizers.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
cmake --preset windows
cmake --build --preset windows
cmake --preset all
cmake --build --preset all
ctest --preset all -j2
cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j2
