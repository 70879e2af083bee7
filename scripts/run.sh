#!/usr/bin/env bash
# Sets up, builds and starts the control panel under Wine.
#
# scripts/run.sh [ARGS...]: NuvPanel.exe with its bundled skin (and ARGS)
#   under Xvfb, in the rig's x11 prefix, whose endpoints A and B carry the
#   APO, as a user first sees it after install: scripts/wine-install.sh first
#   plays the installer there (its templates and records, then the
#   provisioning start "/p=Internal_Music_Default"), so the panel shows the
#   installed processing state, speaker and content; the prefix's own
#   "HKLM\Software\Nuv Labs" is put back at the end, as the tests left it.
#   Once the main window is up its picture is saved as
#   build/shots/NuvPanel.png, taken while apoback.exe writes meter levels as
#   the APO would, and the panel is asked to end ("panelctl close": "show 2"
#   would only show the Voice panel). Prints the message boxes the panel
#   showed, the shot and the exit code.
# scripts/run.sh /d: the diagnostic report. Wine's console cannot be reached
#   from a Unix shell, so the panel writes it into a file ("/d=FILE") and the
#   script shows that.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" || exit 1
# Only what the panel and the rig need (build.sh --panel); scripts/test.sh
# builds everything.
bash "$root/scripts/build.sh" --panel || exit 1
source "$root/scripts/wine-env.sh"

if [ "$*" = "/d" ]; then
  nuv_wine_prefix prefix-null null
  trap nuv_wine_stop EXIT
  nuv_wine_start
  report="$root/build/x86_64/diagnostic-report.txt"
  rm -f "$report"
  (cd "$(dirname "$report")" && "$NUV_WINE64" "$root/build/x86_64/bin/NuvPanel.exe" "/d=$(basename "$report")" </dev/null)
  rc=$?
  [ -f "$report" ] && tr -d '\r' < "$report"
  echo "run: NuvPanel.exe /d=$(basename "$report") exited with $rc"
  exit $rc
fi

# xvfb-run is a /bin/sh script, which drops exported bash functions: the inner
# shell sources the rig itself.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  root=$1; shift
  source "$root/scripts/wine-env.sh"
  nuv_wine_prefix prefix-x11 x11
  nuv_wine_start >/dev/null || { echo "run: the Wine prefix is not ready" >&2; exit 1; }
  # The panel starts on the tree a fresh install leaves; the tree the tests
  # left in the prefix comes back at the end.
  saved=$WINEPREFIX/nuv-labs-before-run.reg
  leave() { bash "$root/scripts/wine-install.sh" restore "$saved"; nuv_wine_stop; }
  trap leave EXIT
  bash "$root/scripts/wine-install.sh" provision "$saved" || { echo "run: the prefix is not provisioned" >&2; exit 1; }
  ctl() { "$NUV_WINE64" "$root/build/x86_64/tools/panelctl.exe" "$@" </dev/null 2>/dev/null | tr -d "\r"; }
  shots="$root/build/shots"
  mkdir -p "$shots"
  echo "run: NuvPanel.exe $*"
  # panelctl run prints and answers the message boxes, then the exit code.
  ctl run --timeout 120000 -- "$root/build/x86_64/bin/NuvPanel.exe" "$@" &
  runner=$!
  if ctl --timeout 60000 wait >/dev/null; then
    # The meters show the levels the APO writes: apoback writes them for
    # endpoint A, the current one, while the shot is taken. The first frames
    # are drawn on the frame timer.
    "$NUV_WINE64" "$root/build/x86_64/apo/tools/apoback.exe" meter "{AAAAAAAA-0000-0000-0000-000000000001}" \
      32767 65379 4 </dev/null >/dev/null 2>&1 &
    meter=$!
    sleep 2
    ctl shot "$shots/NuvPanel.png"
    wait $meter
    # WM_CLOSE ends the panel of every edition; the Voice panel takes
    # "show 2" as one more request to show itself.
    ctl close >/dev/null
  else
    echo "run: no main window within 60 s"
  fi
  wait $runner' run "$root" "$@"
