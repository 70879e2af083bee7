#!/usr/bin/env bash
# End to end: the start's window position and run-at-logon shortcut, seen
# from outside. shellrig.exe (NuvPanel's start with the rig's test panel in
# the Sound slot) runs with the Sound sample skin in the rig's X11 prefix:
# the first run leaves the shortcut and stores the position; with
# "AppWindow_X=5000" and "AppWindow_Y=-4000" stored, the next window sits at
# the screen's right edge and top, and that point is stored again when it
# quits. Run by ctest (label "display", alone), or by hand:
#
#   bash shell/tests/watch_e2e.sh [--rig EXE] [--ctl EXE] [--skin ZIP] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb (1280x1024, as scripts/test.sh).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
rig=$tree/bin/shellrig.exe
ctl=$tree/tools/panelctl.exe
skin=$root/build/skins/AurelSound.zip
out=$tree/shell/watch-e2e
wine=/usr/lib/wine/wine64
screen_width=1280
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options rig ctl skin out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"
class=NuvSkinAuSoundWindow
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
users=$WINEPREFIX/drive_c/users
link_file() { find "$users" -path '*Start Menu/Programs/StartUp/Aurel Sound.lnk' 2>/dev/null | head -n 1; }
ini_file() { find "$users" -path '*/Nuv Aurel Sound/Nuv Aurel Sound APO.ini' 2>/dev/null | head -n 1; }
ini_value() { tr -d '\r' < "$(ini_file)" | sed -n "s/^$1=//p" | head -n 1; }

mkdir -p "$out"
: > "$out/panelctl.stderr"
instance=
cleanup() {
  [ -n "$instance" ] && pc show 2 >/dev/null 2>&1
  [ -n "$(link_file)" ] && rm -f "$(link_file)"
  e2e_leave_rig
}
trap cleanup EXIT

# One start of the rig with the skin; returns once its window is up.
start_rig() {
  WINEDEBUG=-all "$wine" "$rig" "/f=$(winpath "$skin")" </dev/null >/dev/null 2>>"$out/shellrig.stderr" &
  instance=$!
  pc --timeout 30000 wait
}
rig_ended() { ! kill -0 "$instance" 2>/dev/null; }
quit_rig() {
  pc show 2 >/dev/null
  wait_for 15 rig_ended && instance=
}

[ -n "$(link_file)" ] && rm -f "$(link_file)"

echo "== 1. a first start leaves the shortcut and stores the position"
check "the window appears" start_rig
check "it quits" quit_rig
links=$(pc startup-links)
echo "$links"
check "the shortcut is listed" bash -c "echo '$links' | grep -q '^link \"Aurel Sound.lnk\" target '"
# As panelctl prints it: quotes and backslashes escaped.
quoted_skin=$(winpath "$skin" | sed 's/\\/\\\\/g')
has_args() { echo "$links" | grep -F 'Aurel Sound.lnk' | grep -q -F "args \"/h /f=\\\"$quoted_skin\\\"\""; }
check "it starts the program hidden with the skin" has_args
check "its description is the title" \
  bash -c "echo '$links' | grep -F 'Aurel Sound.lnk' | grep -q 'description \"Aurel Sound\"'"
check "the preferences hold a position" test -n "$(ini_value AppWindow_X)"

echo "== 2. a stored point far off the screen is pulled to its right edge and top"
ini=$(ini_file)
sed -i -e 's/^AppWindow_X=[^\r]*/AppWindow_X=5000/' -e 's/^AppWindow_Y=[^\r]*/AppWindow_Y=-4000/' "$ini"
check "the stored point is written" test "$(ini_value AppWindow_X),$(ini_value AppWindow_Y)" = "5000,-4000"
check "the window appears again" start_rig
# "x y w h" of the window as panelctl finds it.
rect_of() { sed -n 's/.* rect \(-\?[0-9]*\) \(-\?[0-9]*\) \([0-9]*\) \([0-9]*\) .*/\1 \2 \3 \4/p' | head -n 1; }
# The window is made before it is placed: the checks below read it once it
# stands at the right edge and top, 15 s at most.
at_right_top() {
  local x y w h
  read -r x y w h < <(pc find | rect_of)
  [ "${x:-x}" = "$((screen_width - ${w:-0}))" ] && [ "${y:-x}" = 0 ]
}
wait_for 15 at_right_top
found=$(pc find)
echo "$found"
read -r x y w h < <(echo "$found" | rect_of)
check "the window sits at the right edge ($x = $screen_width - $w)" test "${x:-x}" = "$((screen_width - ${w:-0}))"
check "and at the top ($y)" test "${y:-x}" = 0
check "it quits" quit_rig
check "the preferences hold that point" test "$(ini_value AppWindow_X),$(ini_value AppWindow_Y)" = "$x,0"

finish_checks watch_e2e "output in $out"
