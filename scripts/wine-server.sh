#!/bin/sh
# Usage: wine-server.sh start|stop PREFIX
# Prepares a Wine prefix of the tests' own and keeps one Wine server running
# for all of them, so that each run of the program starts in a fraction of a
# second instead of one.
set -eu
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
case $action in
  start)
    mkdir -p "$WINEPREFIX"
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i
    wineserver -p
    ;;
  stop)
    wineserver -k || true
    ;;
esac
