#!/usr/bin/env bash
# Sets up, builds and starts the control panel under Wine, showing its trace
# output and exit code. "scripts/run.sh /d" prints the diagnostic report: Wine's
# console cannot be reached from a Unix shell, so the panel writes it into a
# file ("/d=FILE") and the script shows that.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" || exit 1
bash "$root/scripts/build.sh" || exit 1
# The skin viewer's shots of the sample skins, until the edition panels show them.
[ "$*" = "/d" ] || bash "$root/scripts/skin-shots.sh"
source "$root/scripts/wine-env.sh"
nuv_wine_prefix prefix-null null
trap nuv_wine_stop EXIT
nuv_wine_start
if [ "$*" = "/d" ]; then
  report="$root/build/x86_64/diagnostic-report.txt"
  rm -f "$report"
  (cd "$(dirname "$report")" && "$NUV_WINE64" "$root/build/x86_64/bin/NuvPanel.exe" "/d=$(basename "$report")" </dev/null)
  rc=$?
  [ -f "$report" ] && tr -d '\r' < "$report"
  echo "run: NuvPanel.exe /d=$(basename "$report") exited with $rc"
  exit $rc
fi
echo "run: NuvPanel.exe $*"
# panelctl prints and answers the message boxes (they block under the null
# driver), then the exit code.
"$NUV_WINE64" "$root/build/x86_64/tools/panelctl.exe" run --timeout 60000 -- \
  "$root/build/x86_64/bin/NuvPanel.exe" "$@" </dev/null 2>/dev/null | tr -d '\r'
