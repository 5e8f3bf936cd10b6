#!/bin/sh
# Builds the program and runs it, for real, in a copy of the demo game folder
# laid out afresh in a temporary folder; afterwards tells what it changed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" native
cmake --preset native >/dev/null
cmake --build --preset native --target DesignSwitcher >/dev/null

place=$(mktemp -d)
cp -R "$root/demo/game" "$place/"
addon="$place/game/Design Switcher"
vehicle="$place/game/Autos/Tarven_R76_Zivil_ZT9"
designs="$addon/files/ZT9/QVL_Tarven"

echo "Demo game folder: $place/game"
echo "The program runs in: $addon"
echo "----------------------------------------------------------------------"
status=0
(cd "$addon" && "$root/build/native/DesignSwitcher") || status=$?
echo "----------------------------------------------------------------------"
echo "The program ended with exit status $status."

# Names what a file of the vehicle holds now.
describe() {
  for candidate in "$designs"/*.mox "$designs"/*.ptx; do
    if cmp -s "$1" "$candidate"; then
      echo "$2: replaced by $(basename "$candidate")"
      return
    fi
  done
  if cmp -s "$1" "$root/demo/game/${1#"$place/game/"}"; then
    echo "$2: unchanged"
  else
    echo "$2: missing or changed otherwise"
  fi
}
describe "$vehicle/Tarven_R76_Zivil_ZT9.mox" "Autos/Tarven_R76_Zivil_ZT9/Tarven_R76_Zivil_ZT9.mox"
describe "$vehicle/textures/License.ptx" "Autos/Tarven_R76_Zivil_ZT9/textures/License.ptx"
echo "The demo folder stays for a look: $place/game"
