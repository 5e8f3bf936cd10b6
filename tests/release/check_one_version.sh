#!/bin/sh
# Usage: check_one_version.sh SOURCE_DIR VERSION
# The version is written once, in project() of CMakeLists.txt; everything
# else takes it from the build. A second place that writes it, with dots or
# with the version record's commas, would go stale with the next release.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR VERSION" >&2; exit 2; }
source=$1
version=$2
found=$(cd "$source" && grep -rlF --exclude-dir=build --exclude-dir=.git \
          -e "$version" -e "$(echo "$version" | tr . ,)" . | sort)
if [ "$found" != "./CMakeLists.txt" ]; then
  echo "FAIL: the version $version is written in: $(echo $found)" >&2
  echo "      expected only in ./CMakeLists.txt" >&2
  exit 1
fi
echo "ok   the version $version is written in CMakeLists.txt only"
