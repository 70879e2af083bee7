#!/usr/bin/env bash
# End to end: NuvPanel.exe with its bundled skin over the real APO back end,
# driven from outside by panelctl.exe. Run by ctest (label "display", alone)
# inside the rig's X11 prefix, whose endpoints A and B carry the APO, or by
# hand:
#
#   bash tests/nuvpanel_e2e.sh [--panel EXE] [--ctl EXE] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. What the
# clicks write to endpoint A's key is put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
out=$tree/tests/nuvpanel-e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin=$(dirname "$panel")/AurelSound.zip
class=NuvSkinAuSoundWindow
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }

mkdir -p "$out"
: > "$out/panelctl.stderr"
saved=$out/endpoint-a.reg
rm -f "$saved" "$out/run.log" "$out/second.log" "$out/NuvPanel.png"
save_key "$key_a" "$saved"
cleanup() {
  pc show 2 >/dev/null 2>&1
  restore_key "$key_a" "$saved"
  e2e_leave_rig
}
trap cleanup EXIT
# Internal speakers, Music and technology 1 before the start, so each click
# below must change its value.
for index in 9 2 1; do
  reg add "$key_a" /v "$apo,$index" /t REG_DWORD /d 1 /f >/dev/null
done
check "endpoint A starts as Internal (,9 = 0x1)" apo_value_is "$key_a" 9 0x1
check "and Music (,2 = 0x1)" apo_value_is "$key_a" 2 0x1

echo "== 1. the panel starts and shows its main window"
start_panel pc "$out/run.log" 120000 "$panel"
# The main window is 520 x 270 and its drawer is closed: the shot is the
# window and the drawer's tab below it (26 rows, drawn on the drawer's first
# frames), with no band of the closed part's black.
shot_size_is() { [ "$(python3 "$root/tests/rig/png_region.py" size "$1")" = "$2" ]; } # <png> <"W H">
check "a shot of the window and the closed drawer's tab, 520 x 296" \
  shot_until pc 20 "$out/NuvPanel.png" shot_size_is "$out/NuvPanel.png" "520 296"
echo "shot: $(python3 "$root/tests/rig/png_region.py" size "$out/NuvPanel.png")"
check "no row of the shot is wholly black" \
  test "$(python3 "$root/tests/rig/png_region.py" black-rows "$out/NuvPanel.png")" = 0

echo "== 2. clicks reach the endpoint's key"
pc click "Headphones Button" --skin "$skin" >/dev/null
check "speaker type Headphone (,9 = 0x2)" wait_apo_value "$key_a" 9 0x2
pc click "Movie Button" --skin "$skin" >/dev/null
check "content type Movie (,2 = 0x2)" wait_apo_value "$key_a" 2 0x2
check "technology RDHP (,1 = 0xb)" wait_apo_value "$key_a" 1 0xb

echo "== 3. a second start hands over to the running one"
pc run --timeout 60000 -- "$panel" >"$out/second.log"
check "the second start ends with 0" has_line "$out/second.log" "exit 0"
check "the first one still runs" pc --timeout 2000 wait

echo "== 4. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
check "no message box on the way" bash -c "! grep -q '^box' '$out/run.log'"
finish_checks nuvpanel_e2e "output in $out"
