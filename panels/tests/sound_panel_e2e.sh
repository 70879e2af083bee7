#!/usr/bin/env bash
# End to end: the Sound panel of NuvPanel.exe with its sample skin over the
# real APO back end, driven from outside by panelctl.exe and apoback.exe: the
# About box, a device chosen by another program, a USB endpoint, the meters,
# standby and the end. Run by ctest (label "display", alone) inside the rig's
# X11 prefix with the audio fixture, or by hand:
#
#   bash panels/tests/sound_panel_e2e.sh [--panel EXE] [--ctl EXE] [--apoback EXE]
#        [--out DIR] [--wine WINE64] [--version A.B.C.D]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. The
# endpoint keys of A and B and B's instance text are put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
apoback=$tree/apo/tools/apoback.exe
out=$tree/panels/sound-e2e
wine=/usr/lib/wine/wine64
version=$(sed -n 's/^ *project(NuvAudio VERSION \([0-9.]*\) .*/\1.0/p' "$root/CMakeLists.txt")
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl apoback out wine version -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin=$(dirname "$panel")/AurelSound.zip
class=NuvSkinAuSoundWindow
props_b=$(render_props "$guid_b")
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
back() { e2e_run "$out/apoback.stderr" "$apoback" "$@"; }

mkdir -p "$out"
: > "$out/panelctl.stderr"
: > "$out/apoback.stderr"
rm -f "$out"/*.reg "$out"/*.png "$out/run.log" "$out/about.txt"
save_key "$key_a" "$out/endpoint-a.reg"
save_key "$key_b" "$out/endpoint-b.reg"
saved_instance=$(value_of "$props_b" "$instance")
cleanup() {
  pc show 2 >/dev/null 2>&1
  restore_key "$key_a" "$out/endpoint-a.reg"
  restore_key "$key_b" "$out/endpoint-b.reg"
  restore_text "$props_b" "$instance" "$saved_instance"
  e2e_leave_rig
}
trap cleanup EXIT

# B: Headphones and Movie, and no technology, so that choosing B must write
# the one its selection calls for.
reg add "$key_b" /v "$apo,9" /t REG_DWORD /d 2 /f >/dev/null
reg add "$key_b" /v "$apo,2" /t REG_DWORD /d 2 /f >/dev/null
reg delete "$key_b" /v "$apo,1" /f >/dev/null
reg add "$key_b" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null

echo "== 1. the panel starts over the APO back end"
start_panel pc "$out/run.log" 180000 "$panel"

echo "== 2. the About box"
pc post 274 1014 >/dev/null
collect_boxes pc "$out/about.txt" --close
cat "$out/about.txt"
about_has() { grep -q -F -- "$1" "$out/about.txt"; }
check "caption \"Aurel Sound\"" about_has 'box "Aurel Sound" '
check "the skin's info" about_has 'Audio enhancement for notebooks.'
check "the copyright line" about_has 'Copyright (C) Nuv Labs.'
check "a blank line before the versions" about_has '\n\r\n\rPanel version:'
check "\"Panel version: $version  APO: 2.0.9.0\"" about_has "Panel version: $version  APO: 2.0.9.0\""
check "the link \"www.example.com\"" about_has 'box-control 1000 "www.example.com"'
check "the panel runs on" pc --timeout 5000 wait

echo "== 3. another program chooses B"
back select "$guid_b" >"$out/select.txt"
# One back end in the panel's process: the agent's went once the panel's own
# was made.
check "one back end answers the choice" test "$(grep -c '^answer ' "$out/select.txt")" = 1
check "B's speaker stays Headphone (,9 = 0x2)" wait_apo_value "$key_b" 9 0x2
check "B's content stays Movie (,2 = 0x2)" apo_value_is "$key_b" 2 0x2
check "B's technology is that of Headphone and Movie, RDHP (,1 = 0xb)" wait_apo_value "$key_b" 1 0xb
settled_shot pc 10 "$out/b-plain.png"

echo "== 4. B becomes a USB endpoint"
reg add "$props_b" /v "$instance" /t REG_SZ /d 'USB\VID_1234&PID_5678\0001' /f >/dev/null
# select returns once every back end of the panel has taken the endpoint,
# and the panel reads the instance text as it takes it: B is read again
# after A, with no pause between.
back select "$guid_a" >>"$out/select.txt"
back select "$guid_b" >>"$out/select.txt"
read -r ix iy iw ih < <(item_rect "$skin" "Internal Speakers Button")
check "the Internal Speakers button is hidden on the USB endpoint" \
  shot_until pc 20 "$out/b-usb.png" shots_differ "$out/b-plain.png" "$out/b-usb.png" "$ix" "$iy" "$iw" "$ih"

echo "== 5. the meters"
# The USB shot, taken with no levels, shows the meters dark; the levels
# then hold for 4 s.
back meter "$guid_b" 32767 65379 4 >"$out/meter.txt" &
meter=$!
read -r mx my mw mh < <(item_rect "$skin" "Left Meter")
shot_until pc 10 "$out/meter-lit.png" shots_differ "$out/b-usb.png" "$out/meter-lit.png" "$mx" "$my" "$mw" "$mh"
wait "$meter"
check "the shot while the APO meters differs inside \"Left Meter\"" \
  shot_until pc 20 "$out/meter-dark.png" shots_differ "$out/meter-lit.png" "$out/meter-dark.png" "$mx" "$my" "$mw" "$mh"

echo "== 6. standby"
check "the window is shown before" visible_is pc 1
check "with its tray icon" tray_is pc 1
pc post 1127 1 >/dev/null
check "post 1127 1 hides the window" wait_visible pc 0
check "no tray icon" wait_tray pc 0
check "B's Global Enable is 0 (,0 = 0x0)" wait_apo_value "$key_b" 0 0x0
pc post 1127 0 >/dev/null
check "post 1127 0 shows it again" wait_visible pc 1
check "its tray icon is back" wait_tray pc 1
check "B's Global Enable is 1 again" wait_apo_value "$key_b" 0 0x1

echo "== 7. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
finish_checks sound_panel_e2e "output in $out"
