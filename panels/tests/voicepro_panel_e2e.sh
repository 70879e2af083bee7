#!/usr/bin/env bash
# End to end: the Voice Pro panel of NuvPanel.exe with its sample skin over
# the real APO back end, driven from outside by panelctl.exe: the panel and
# its drawer's tab, the drawer opened by a click, and the capture APO played
# by a held mutex, which turns the content to Voice while it is held (with
# "GPAPO-VXL+ Override" 1) and back to Music after. Run by ctest (label
# "display", alone) inside the rig's X11 prefix with the audio fixture, or by
# hand:
#
#   bash panels/tests/voicepro_panel_e2e.sh [--panel EXE] [--ctl EXE] [--skin ZIP] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. The
# endpoint key of A is put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
skin=$root/build/skins/AurelVoicePro.zip
out=$tree/panels/voicepro-e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl skin out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin_arg="/f=$(winpath "$skin")"
class=NuvSkinAuVoiceProWindow
mutex='Global\com.nuvlabs.captureapomutex'
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
drawer_shown() { pc advanced | grep -q '^advanced shown 1 '; }

mkdir -p "$out"
: > "$out/panelctl.stderr"
rm -f "$out"/*.reg "$out"/*.png "$out/run.log" "$out/mutex.log"
save_key "$key_a" "$out/endpoint-a.reg"
cleanup() {
  pc show 2 >/dev/null 2>&1
  restore_key "$key_a" "$out/endpoint-a.reg"
  e2e_leave_rig
}
trap cleanup EXIT

# A starts on Music with the override off: the first reading keeps Music.
reg add "$key_a" /v "$apo,2" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_a" /v "$apo,13" /t REG_DWORD /d 0 /f >/dev/null

# A panel the prefix already runs (one its Startup folder started at boot, say)
# would take the start's single-instance mutex: it is asked to quit first, and
# its window waited out. Its process lets the mutex go as it ends, just after:
# a short pause then, which only a panel found costs.
for other in NuvSkinAuSoundWindow NuvSkinVoiceWindow NuvSkinAuVoiceProWindow; do
  if "$wine" "$ctl" --class "$other" --timeout 1000 show 2 </dev/null >/dev/null 2>&1; then
    "$wine" "$ctl" --class "$other" --timeout 20000 wait --gone </dev/null >/dev/null 2>&1 ||
      echo "note: the $other panel still runs"
    sleep 1
  fi
done

echo "== 1. the panel starts with the Voice Pro skin"
start_panel pc "$out/run.log" 180000 "$panel" "$skin_arg"
check "the drawer is shown with the panel" wait_for 10 drawer_shown
settled_shot pc 10 "$out/vp.png"
check "the shot vp.png is written" test -s "$out/vp.png"
check "A's content is Music (,2 = 0x1)" wait_apo_value "$key_a" 2 0x1 3

echo "== 2. the Advanced button opens the drawer"
check "click \"Advanced Button\"" pc click "Advanced Button" --skin "Z:$skin"
# The drawer stands at the spawn point; its size as panelctl sees it.
read -r sx sy _ < <(item_rect "$skin" "Advanced Spawn Point")
read -r dw dh < <(pc advanced | awk '{ print $7, $8 }')
check "the drawer's content came into view (the shots differ below the spawn point)" \
  shot_until pc 20 "$out/vp-open.png" shots_differ "$out/vp.png" "$out/vp-open.png" "$sx" "$sy" "$dw" "$dh"
# Done opening: the indicators' shot is compared with this one.
settled_shot pc 10 "$out/vp-open.png"

echo "== 3. the capture APO comes and goes"
reg add "$key_a" /v "$apo,13" /t REG_DWORD /d 1 /f >/dev/null
"$wine" "$ctl" mutex "$mutex" 10 </dev/null >"$out/mutex.log" 2>&1 &
holder=$!
check "A's content becomes Voice (,2 = 0x3) within 3 s of the mutex" wait_apo_value "$key_a" 2 0x3 4
read -r vx vy vw vh < <(item_rect "$skin" "Voice Button")
read -r mx my mw mh < <(item_rect "$skin" "Multimedia Button")
# Shot again, while the mutex is held (10 s), until both indicators show
# the turn to Voice.
indicators_turned() {
  shots_differ "$out/vp-open.png" "$out/vp-voice.png" "$vx" "$vy" "$vw" "$vh" &&
    shots_differ "$out/vp-open.png" "$out/vp-voice.png" "$mx" "$my" "$mw" "$mh"
}
shot_until pc 8 "$out/vp-voice.png" indicators_turned
check "the Voice indicator changed" shots_differ "$out/vp-open.png" "$out/vp-voice.png" "$vx" "$vy" "$vw" "$vh"
check "the Multimedia indicator changed" shots_differ "$out/vp-open.png" "$out/vp-voice.png" "$mx" "$my" "$mw" "$mh"
wait "$holder"
check "A's content is Music again (,2 = 0x1) within 3 s of the mutex's end" wait_apo_value "$key_a" 2 0x1 4

echo "== 4. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
finish_checks voicepro_panel_e2e "output in $out"
