#!/usr/bin/env bash
# End to end: testpanel.exe (the rig's main panel over a scripted back end)
# driven from outside by panelctl.exe. Run by ctest (label "display", alone)
# inside the rig's X11 prefix, or by hand:
#
#   bash panels/tests/panelctl_e2e.sh [--panel EXE] [--ctl EXE] [--skin ZIP] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. Wine's
# tray belongs to the whole prefix, so nothing else may add icons meanwhile.
# The shot and the logs go to the output folder (default
# build/x86_64/panels/e2e).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/panels/testing/testpanel.exe
ctl=$tree/tools/panelctl.exe
skin=$root/build/skins/AurelSound.zip
out=$tree/panels/e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl skin out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

class=NuvSkinTestPanelWindow
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
wait_logged() { wait_for "${2:-10}" has_line "$log" "$1"; } # <line> [seconds]

mkdir -p "$out"
log=$out/testpanel.log
shot=$out/shot-panel.png
rm -f "$log" "$shot"
: > "$out/panelctl.stderr"

cleanup() {
  pc show 2 >/dev/null 2>&1
  e2e_leave_rig
}
trap cleanup EXIT

icons_before=$(pc tray | sed -n 's/^tray icons //p')
echo "tray icons before: $icons_before"

echo "== 1. start testpanel with its tray icon"
WINEDEBUG=-all "$wine" "$panel" --skin "$(winpath "$skin")" --tray --log "$(winpath "$log")" \
  </dev/null >/dev/null 2>"$out/testpanel.stderr" &
instance=$!
check "the window appears" pc --timeout 30000 wait
found=$(pc find)
echo "$found"
check "find: one visible Sound window" bash -c "[ \"\$(echo '$found' | wc -l)\" = 1 ] && echo '$found' | grep -q 'class $class title .* visible 1 rect'"

echo "== 2. click \"Power Button\""
clicked=$(pc click "Power Button" --skin "$(winpath "$skin")")
echo "$clicked"
check "clicked line" bash -c "echo '$clicked' | grep -q '^clicked \"Power Button\" at [0-9]* [0-9]*$'"
check "the panel logs the click" wait_logged "clicked Power Button"
pc click "No Such Button" --skin "$(winpath "$skin")" >/dev/null
check "an item not in the skin exits 4" test "$?" = 4

echo "== 3. tray and TaskbarCreated"
check "one icon in Wine's tray" wait_tray pc $((icons_before + 1))
pc post TaskbarCreated
check "the panel logs taskbar created" wait_logged "taskbar created"
# The line is logged as the message comes, the icon added again just after;
# a second icon would reach Wine's tray in the tray's own time: a pause for
# what must not come.
sleep 1
check "still one icon" tray_is pc $((icons_before + 1))

echo "== 4. messages"
check "send WM_NULL answers 0" test "$(pc send 0)" = "result 0"
pc show 1 0
check "show 1 0 logged" wait_logged "show 1 0"
pc endsession
check "endsession 1 logged" wait_logged "endsession 1"
check "click-at" pc click-at 5 5
check "no boxes" test -z "$(pc boxes)"

echo "== 5. shot"
shot_line=$(pc shot "$(winpath "$shot")")
echo "$shot_line"
check "shot line" bash -c "echo '$shot_line' | grep -q '^shot .* [1-9][0-9]* [1-9][0-9]*$'"
check "shot-panel.png written" test -s "$shot"

echo "== 6. show 2 ends the panel"
pc show 2
wait "$instance"
rc=$?
check "testpanel exits 0" test "$rc" = 0
check "quit reason 2" wait_logged "quit reason 2"
check "exit 0 logged" wait_logged "exit 0"
check "the window is gone" pc --timeout 5000 wait --gone
check "no icon left" wait_tray pc "$icons_before"
check "no window: exit 3" bash -c "'$wine' '$ctl' --class $class --timeout 300 find </dev/null >/dev/null 2>&1; test \$? = 3"

echo "== 7. close"
rm -f "$log"
WINEDEBUG=-all "$wine" "$panel" --skin "$(winpath "$skin")" --log "$(winpath "$log")" </dev/null >/dev/null 2>&1 &
instance=$!
check "second panel up" pc --timeout 30000 wait
pc close
wait "$instance"
check "close logged" wait_logged "close"
check "gone after close" pc --timeout 5000 wait --gone

echo "== 8. run"
check "exit 7" test "$(pc run -- "$(winpath "$panel")" --exit 7)" = "exit 7"
check "exit -1 is signed" test "$(pc run -- "$(winpath "$panel")" --exit -1)" = "exit -1"
# The box is answered; the panel then runs on past the time-out. The texts
# reach the program as written, so the one with a blank carries its quotes.
boxrun=$(pc run --timeout 8000 -- "$(winpath "$panel")" --skin "$(winpath "$skin")" --box '"Hello there"')
rc=$?
echo "$boxrun"
check "run answers the box" bash -c "echo '$boxrun' | head -n 1 | grep -q '^box \".*\" \"Hello there\"$'"
check "timeout printed" test "$(echo "$boxrun" | tail -n 1)" = "timeout"
check "timeout exits 3" test "$rc" = 3
check "bad command line exits 2" bash -c "'$wine' '$ctl' frobnicate </dev/null >/dev/null 2>&1; test \$? = 2"

echo
finish_checks panelctl_e2e "output in $out"
