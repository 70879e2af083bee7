#!/usr/bin/env bash
# Sets up, builds and starts the control panel under Wine, showing its trace
# output and exit code.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" || exit 1
bash "$root/scripts/build.sh" || exit 1
source "$root/scripts/wine-env.sh"
nuv_wine_prefix prefix-null null
trap nuv_wine_stop EXIT
nuv_wine_start
echo "run: NuvPanel.exe $*"
# warn+seh shows the program's OutputDebugString traces on stderr.
WINEDEBUG=-all,warn+seh "$NUV_WINE64" "$root/build/x86_64/bin/NuvPanel.exe" "$@" </dev/null 2>&1 |
  sed -n 's/.*OutputDebugString[AW] *"\(.*\)"$/\1/p'
echo "run: NuvPanel.exe exited with ${PIPESTATUS[0]}"
