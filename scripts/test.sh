#!/bin/sh
# Installs what is missing, builds the native and the Windows program and
# the players' downloads, and runs every test: the native build directly,
# the Windows build under Wine, the Linux players' static build, both
# downloads once more from another folder (same bytes), and the dialogue
# and file tests once more under the sanitizers.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
# As many jobs as the machine has cores, no more.
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL
cmake --preset windows
cmake --build --preset windows
# The zip; its release target also configures and builds the Linux
# players' build (preset linux-release) and its tarball.
cmake --build --preset release
cmake --preset all
cmake --build --preset all
ctest --preset all
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
