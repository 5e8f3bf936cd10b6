#!/bin/sh
# Usage: check_one_way_down.sh SOURCE_DIR
# Calls go one way down: the screens (dialogue/, install/), then
# interpreter/, then platform/. Fails, naming the line, where a file
# includes a header of a folder above its own.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
cd "$1"
status=0
refuse() {  # FOLDER PATTERN
  if grep -rnE "#include \"($2)/" "$1"; then
    echo "FAIL: $1 includes a header of a folder above it" >&2
    status=1
  fi
}
refuse platform 'dialogue|install|interpreter'
refuse interpreter 'dialogue|install'
[ $status -ne 0 ] || echo "one way down: platform/ and interpreter/ include nothing above them"
exit $status
