#!/bin/sh
# Usage: check_static.sh PROGRAM SOURCE_DIR
# The Linux players' program is one file: it may need no shared library,
# not even the loader of one, and, so that any build of the same sources
# gives the same bytes, it may name no folder it was built in.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 PROGRAM SOURCE_DIR" >&2; exit 2; }
program=$1
source=$2
status=0
headers=$(readelf --program-headers --wide "$program")
dynamic=$(readelf --dynamic --wide "$program")
if echo "$headers" | grep -q INTERP; then
  echo "FAIL: the program asks for a loader of shared libraries:" >&2
  echo "$headers" | grep -A1 INTERP >&2
  status=1
fi
if echo "$dynamic" | grep -q NEEDED; then
  echo "FAIL: the program needs shared libraries:" >&2
  echo "$dynamic" | grep NEEDED >&2
  status=1
fi
if grep -q -a -F "$(cd "$source" && pwd)" "$program"; then
  echo "FAIL: the program holds the source folder's path" >&2
  status=1
fi
[ $status -eq 0 ] && echo "ok   $(basename "$program"): no loader, no shared library, no build path"
exit $status
