#!/bin/sh
# Usage: check_imports.sh PROGRAM.exe
# A player gets one file: it may need nothing that Windows does not bring
# itself, and it should stay a small download.
set -eu
exe=$1
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
          sort | tr '\n' ' ')
size=$(wc -c < "$exe")
echo "imports: $imports"
echo "size: $size bytes"
status=0
if [ "$imports" != "KERNEL32.dll msvcrt.dll " ]; then
  echo "FAIL: the program must import KERNEL32.dll and msvcrt.dll only" >&2
  status=1
fi
if [ "$size" -ge $((48 * 1024)) ]; then
  echo "FAIL: the program is not under 48 KiB" >&2
  status=1
fi
exit $status
