#!/bin/sh
# Usage: check_reproducible.sh SOURCE_DIR WINDOWS_BUILD_DIR
# Builds the Windows program and the players' zip once more, from a copy of
# the sources in another folder, and compares both with the ones in
# WINDOWS_BUILD_DIR: whoever builds the same sources must get the same bytes.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR WINDOWS_BUILD_DIR" >&2; exit 2; }
source=$1
build=$2
place=$(mktemp -d "${TMPDIR:-/tmp}/switcher-rebuild.XXXXXX")
trap 'rm -rf "$place"' EXIT
copy="$place/another checkout"
mkdir "$copy"
(cd "$source" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$copy" && tar -xf -)
if ! (cd "$copy" && cmake --preset windows && cmake --build --preset release) \
    >"$place/build.log" 2>&1; then
  cat "$place/build.log" >&2
  echo "FAIL: the second build failed" >&2
  exit 1
fi
status=0
for file in DesignSwitcher.exe DesignSwitcher-*-win64.zip; do
  first=$(ls "$build"/$file)
  again=$(ls "$copy/build/windows"/$file)
  if cmp "$first" "$again"; then
    echo "same bytes: $(basename "$first") $(sha256sum <"$first" | cut -c1-64)"
  else
    echo "FAIL: $(basename "$first") differs between $build and $copy/build/windows" >&2
    status=1
  fi
done
exit $status
