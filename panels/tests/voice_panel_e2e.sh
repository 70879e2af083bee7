#!/usr/bin/env bash
# End to end: the Voice panel of NuvPanel.exe with its sample skin over the
# real APO back end, driven from outside by panelctl.exe and apoback.exe: the
# tray icon, the drawer's tab, the Headset button, closing to the tray and
# coming back, the About box, a USB endpoint, and the end with the saved
# preset selections. Run by ctest (label "display", alone) inside the rig's
# X11 prefix, or by hand:
#
#   bash panels/tests/voice_panel_e2e.sh [--panel EXE] [--ctl EXE] [--apoback EXE]
#        [--out DIR] [--wine WINE64] [--skin ARCHIVE]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. Endpoint
# A's key and its instance text are put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
apoback=$tree/apo/tools/apoback.exe
out=$tree/panels/voice-e2e
wine=/usr/lib/wine/wine64
skin=$root/build/skins/AurelVoice.zip
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl apoback out wine skin -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

winskin=$(winpath "$skin")
class=NuvSkinVoiceWindow
drawer=NuvSkinVoiceAdvancedWindow
props_a=$(render_props "$guid_a")
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
pcd() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$drawer" "$@"; }
back() { e2e_run "$out/apoback.stderr" "$apoback" "$@"; }
ini_file() { find "$WINEPREFIX/drive_c/users" -path '*/Nuv Aurel Voice/Nuv Aurel Voice APO.ini' 2>/dev/null | head -n 1; }

mkdir -p "$out"
: > "$out/panelctl.stderr"
: > "$out/apoback.stderr"
rm -f "$out"/*.reg "$out"/*.png "$out/run.log" "$out/about.txt"
save_key "$key_a" "$out/endpoint-a.reg"
save_key "$key_b" "$out/endpoint-b.reg"
saved_instance=$(value_of "$props_a" "$instance")
ini=$(ini_file)
[ -n "$ini" ] && sed -i '/^SEL_VOICE_/d' "$ini"
cleanup() {
  pc close >/dev/null 2>&1
  restore_key "$key_a" "$out/endpoint-a.reg"
  restore_key "$key_b" "$out/endpoint-b.reg"
  restore_text "$props_a" "$instance" "$saved_instance"
  e2e_leave_rig
}
trap cleanup EXIT
# Internal speakers at the start, so the Headset click must change it.
reg add "$key_a" /v "$apo,9" /t REG_DWORD /d 1 /f >/dev/null

echo "== 1. the Voice panel starts with its tray icon"
start_panel pc "$out/run.log" 180000 "$panel" "/f=$winskin"
check "the drawer's window" pcd --timeout 10000 wait
check "tray icons 1" wait_tray pc 1

echo "== 2. the drawer's tab opens it"
settled_shot pc 10 "$out/closed.png"
drawer_is() { pc advanced | tr -d '\r' | grep -q " drawer $1$"; }
check "the drawer says it is closed" drawer_is closed
# Closed, the drawer shows only its tab, at the window's top: the click goes
# where the tab is drawn.
check "click the drawer's \"Tab\"" pc click --advanced "Tab" --skin "$winskin"
check "the drawer says it is open" wait_for 10 drawer_is open
drawer_opened() {
  local open_w open_h
  read -r open_w open_h < <(python3 "$root/tests/rig/png_region.py" size "$out/open.png")
  shots_differ "$out/closed.png" "$out/open.png" 0 206 "$open_w" "$((open_h - 206))"
}
check "the shot of the open drawer differs below the main window" shot_until pc 20 "$out/open.png" drawer_opened
# Done opening: Headset's shot is compared with this one.
settled_shot pc 10 "$out/open.png"

echo "== 3. Headset"
check "click \"Headset Button\"" pc click "Headset Button" --skin "$winskin"
check "A's speaker becomes Headphone (,9 = 0x2)" wait_apo_value "$key_a" 9 0x2
read -r hx hy hw hh < <(item_rect "$skin" "Headset Button")
check "Headset is lit" shot_until pc 20 "$out/headset.png" shots_differ "$out/open.png" "$out/headset.png" "$hx" "$hy" "$hw" "$hh"

echo "== 4. SC_CLOSE goes to the tray, show 0 0 brings both back"
pc post 0x112 0xF060 >/dev/null
check "the panel hides" wait_visible pc 0 6
check "and its drawer" wait_visible pcd 0 6
pc show 0 0 >/dev/null
check "show 0 0 shows the panel" wait_visible pc 1 6
check "and its drawer" wait_visible pcd 1 6

echo "== 5. the About box, closed by SC_MINIMIZE"
pc post 0x112 1010 >/dev/null
collect_boxes pc "$out/about.txt" --answer none
cat "$out/about.txt"
check "caption \"Aurel Voice\"" grep -q -F 'box "Aurel Voice" ' "$out/about.txt"
check "the skin's info" grep -q -F 'Audio enhancement for notebooks.' "$out/about.txt"
check "the link \"www.example.com\"" grep -q -F 'box-control 1000 "www.example.com"' "$out/about.txt"
pc post 0x112 0xF020 >/dev/null
check "SC_MINIMIZE hides the panel" wait_visible pc 0 6
# The box closes once both windows are hidden, which Xvfb takes its time for.
no_box() {
  pc boxes --answer none >"$out/about-after.txt"
  ! grep -q '^box ' "$out/about-after.txt"
}
check "and closed the About box" wait_for 12 no_box
pc show 0 0 >/dev/null
check "shown again" wait_visible pc 1 6

echo "== 6. A becomes a USB endpoint"
settled_shot pc 10 "$out/plain.png"
reg add "$props_a" /v "$instance" /t REG_SZ /d 'USB\VID_FFFF&PID_0001\1' /f >/dev/null
# A choice of the device already current changes nothing, so B is chosen
# first: the panel reads A's instance text again as it takes A after it.
back select "$guid_b" >"$out/select.txt"
back select "$guid_a" >>"$out/select.txt"
read -r ix iy iw ih < <(item_rect "$skin" "Internal Speakers Button")
check "the Internal Speakers button is hidden" \
  shot_until pc 20 "$out/usb.png" shots_differ "$out/plain.png" "$out/usb.png" "$ix" "$iy" "$iw" "$ih"

echo "== 7. close ends the panel, the selections are saved"
end_panel pc "$out/run.log" close
check "the window is gone" pc --timeout 30000 wait --gone
ini=$(ini_file)
echo "preferences: ${ini:-none}"
for name in SEL_VOICE_INT SEL_VOICE_HP SEL_VOICE_EXT; do
  check "$name in \"Nuv Aurel Voice APO.ini\"" bash -c "tr -d '\0\r' < '$ini' | grep -q '^$name='"
done
finish_checks voice_panel_e2e "output in $out"
