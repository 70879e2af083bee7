#!/usr/bin/env bash
# Shows both windows of every sample skin in the skin viewer under Xvfb and
# writes what the screen shows (<skin>-<window>.png) and the drawn frame with
# its alpha (<skin>-<window>-frame.png) into build/shots, printing the paths.
# The advanced windows show their first group of controls, as the panels
# open them, and of the items a panel shows one at a time in one place only
# the one it starts with: the Voice drawer starts with noise monitoring off,
# which shows "Clarity" (not "Extra clarity" in its place) and the
# sensitivity's overlay (not its slider). Needs a built tree (scripts/build.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  root=$1
  source "$root/scripts/wine-env.sh"
  nuv_wine_prefix prefix-x11 x11
  nuv_wine_start >/dev/null 2>&1
  tools="$root/build/x86_64/tools"
  shots="$root/build/shots"
  mkdir -p "$shots"
  status=0
  for skin in AurelSound AurelVoice AurelVoicePro ZyraHD; do
    archive="$root/build/skins/$skin.zip"
    group=$("$NUV_WINE64" "$tools/skintool.exe" dump "$archive" </dev/null 2>/dev/null | tr -d "\r" |
      grep -m1 -o "Advanced [^ ]* Controls$")
    for window in main advanced; do
      if [ $window = main ]; then set -- --item "Application Window"
      else set -- --item "Advanced Window" ${group:+--group "$group"}; fi
      [ $skin = AurelVoice ] && [ $window = advanced ] && set -- "$@" --hide "Extra VXL Level Slider" --hide "Ambient Sensitivity Slider"
      if "$NUV_WINE64" "$tools/skinview.exe" --skin "$archive" "$@" \
          --shot "$shots/$skin-$window.png" --frame "$shots/$skin-$window-frame.png" </dev/null >/dev/null; then
        echo "shot: $shots/$skin-$window.png"
      else
        echo "shot: skinview failed on $skin $window" >&2
        status=1
      fi
    done
  done
  nuv_wine_stop
  exit $status' skin-shots "$root"
