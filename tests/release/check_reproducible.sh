#!/bin/sh
# Usage: check_reproducible.sh SOURCE_DIR WINDOWS_BUILD_DIR LINUX_RELEASE_BUILD_DIR VERSION
# Makes the players' downloads once more (the release-windows and
# release-linux workflows) from a copy of the sources in another folder,
# and compares both programs and both downloads with the ones in the two
# build folders: whoever builds the same sources must get the same bytes.
set -eu
[ $# -eq 4 ] || {
  echo "usage: $0 SOURCE_DIR WINDOWS_BUILD_DIR LINUX_RELEASE_BUILD_DIR VERSION" >&2
  exit 2
}
source=$1
windows=$2
linux=$3
version=$4
place=$(mktemp -d "${TMPDIR:-/tmp}/switcher-rebuild.XXXXXX")
trap 'rm -rf "$place"' EXIT
copy="$place/another checkout"
mkdir "$copy"
(cd "$source" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$copy" && tar -xf -)
if ! (cd "$copy" && cmake --workflow --preset release-windows &&
      cmake --workflow --preset release-linux) >"$place/build.log" 2>&1; then
  cat "$place/build.log" >&2
  echo "FAIL: the second build failed" >&2
  exit 1
fi
status=0
compare() {  # FIRST AGAIN
  if cmp "$1" "$2"; then
    echo "same bytes: $(basename "$1") $(sha256sum <"$1" | cut -c1-64)"
  else
    echo "FAIL: $(basename "$1") differs between $(dirname "$1") and $(dirname "$2")" >&2
    status=1
  fi
}
for file in DesignSwitcher.exe "DesignSwitcher-$version-win64.zip"; do
  compare "$windows/$file" "$copy/build/windows/$file"
done
for file in DesignSwitcher "DesignSwitcher-$version-linux-$(uname -m).tar.gz"; do
  compare "$linux/$file" "$copy/build/linux-release/$file"
done
exit $status
