#!/usr/bin/env bash
# End to end: the Sound panel of NuvPanel.exe over the real APO back end with
# two endpoints and a skin whose companion program comes and goes, driven
# from outside by panelctl.exe, apoback.exe and reg.exe. Each endpoint keeps
# its own enable, and a hold's 0 is never taken for the user's:
#   - A switched off with Power, B on: B chosen by another program in the
#     standby, and written 1 there, holds 0; when the standby ends B gets its
#     own 1 back and A keeps its 0;
#   - A on, B off: B chosen in the standby keeps its 0 after it, A gets its 1
#     back; the user quits with A current, Windows' default output becomes B,
#     and the next start leaves B at 0 and gives A its 1 when it is chosen;
#   - A switched off with Power, B on: B chosen in the standby, Power
#     clicked five times there brings up one warning box, the standby ends
#     with the box unanswered, takes it down and leaves nothing on record;
#     another program writes A's enable 1 while B is current, and A chosen
#     keeps that 1.
# Run by ctest (label "display", alone) inside the rig's X11 prefix with the
# audio fixture, or by hand:
#
#   bash panels/tests/sound_endpoint_standby_e2e.sh [--panel EXE] [--ctl EXE] [--apoback EXE]
#        [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. The keys
# of A and B, the variant value, Windows' default output and the panel's
# preferences file are put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
apoback=$tree/apo/tools/apoback.exe
out=$tree/panels/endpoint-standby-e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl apoback out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

class=NuvSkinAuSoundWindow
skin=$out/skin/AurelSound.zip
companion=$out/nuvendpointcompanion.exe
# The install-time value that would make the Sound edition's panel the DAV
# one: this run wants the plain Sound panel.
apo_root='HKLM\Software\Nuv Labs\APO'
variant='{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},1'
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
back() { e2e_run "$out/apoback.stderr" "$apoback" "$@"; }
# stored_is NAME TEXT: the preferences file holds NAME=TEXT (endpoint ids in
# any case).
stored_is() { tr -d '\r' 2>/dev/null < "$(sound_ini_file)" | grep -q -i -x -F "$1=$2"; }
stored_enable_is() { stored_is STANDBY_ENABLE_STATE "$1"; }
# The endpoints a hold left at 0, each with the enable it gets back; or none.
held_are() { stored_is STANDBY_HELD_ENDPOINTS "$1"; }
none_held() { ! tr -d '\r' 2>/dev/null < "$(sound_ini_file)" | grep -q -i '^STANDBY_HELD_ENDPOINTS=.'; }
# Windows' default output, as Wine's driver names it.
alsa_key='HKCU\Software\Wine\Drivers\winealsa.drv'
default_output() { reg add "$alsa_key" /v DefaultOutput /t REG_SZ /d "{0.0.0.00000000}.$1" /f >/dev/null; }
# The panel's boxes now shown, left unanswered, are N; pc_keeps_boxes runs
# the panel with its boxes left to the script (start_panel's runner answers
# every box at once).
boxes_up() { [ "$(pc boxes --answer none | grep -c '^box ')" = "$1" ]; }
pc_keeps_boxes() {
  if [ "$1" = run ]; then
    shift
    pc run --answer none "$@"
  else
    pc "$@"
  fi
}

mkdir -p "$out/skin"
: > "$out/panelctl.stderr"
: > "$out/apoback.stderr"
rm -f "$out"/*.reg "$out"/*.ini "$out/run.log" "$out/select.txt"
save_key "$key_a" "$out/endpoint-a.reg"
save_key "$key_b" "$out/endpoint-b.reg"
# A fresh prefix has no key for an endpoint until a panel first takes it.
[ -s "$out/endpoint-a.reg" ] || key_a_made=1
[ -s "$out/endpoint-b.reg" ] || key_b_made=1
saved_variant=$(value_of "$apo_root" "$variant")
saved_default=$(value_of "$alsa_key" DefaultOutput)
sound_ini_leave_out_standby "$out/saved.ini"
cleanup() {
  pc --timeout 1000 show 2 >/dev/null 2>&1
  companion_stop
  restore_key "$key_a" "$out/endpoint-a.reg"
  restore_key "$key_b" "$out/endpoint-b.reg"
  [ -n "${key_a_made:-}" ] && reg delete "$key_a" /f >/dev/null
  [ -n "${key_b_made:-}" ] && reg delete "$key_b" /f >/dev/null
  restore_dword "$apo_root" "$variant" "$saved_variant"
  restore_text "$alsa_key" DefaultOutput "$saved_default"
  sound_ini_put_back "$out/saved.ini"
  e2e_leave_rig
}
trap cleanup EXIT

skin_with_properties "$skin" "$(dirname "$panel")/AurelSound.zip" "Watchdog_0=$(basename "$companion")"
reg delete "$apo_root" /v "$variant" /f >/dev/null
# Both endpoints: External speakers and Music, processing on.
for key in "$key_a" "$key_b"; do
  reg add "$key" /v "$apo,9" /t REG_DWORD /d 3 /f >/dev/null
  reg add "$key" /v "$apo,2" /t REG_DWORD /d 1 /f >/dev/null
  reg add "$key" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
done

echo "== 1. the panel starts with its companion running, A current"
companion_start "$companion"
start_panel pc "$out/run.log" 120000 "$panel" "/f=$(winpath "$skin")"
back select "$guid_a" >"$out/select.txt"
check "A's Global Enable is 1 (,0 = 0x1)" wait_apo_value "$key_a" 0 0x1
check "and B's (,0 = 0x1)" apo_value_is "$key_b" 0 0x1

echo "== 2. the user turns Power off on A"
pc click "Power Button" --skin "$skin" >/dev/null
check "A's Global Enable is 0" wait_apo_value "$key_a" 0 0x0
check "B's stays 1" apo_value_is "$key_b" 0 0x1
check "Power off is stored for the next start" wait_for 5 stored_enable_is 0

echo "== 3. the companion goes: standby"
# The watchdog looks every 0.3 s; B must not be chosen before it has seen
# the companion go, and the hold's 0 on A is kept at once.
check "no standby stored before the companion goes" test -z "$(sound_ini_standby_stored && echo stored)"
companion_stop
check "standby is entered (STANDBY_SHOW_STATE stored)" wait_for 15 sound_ini_standby_stored
check "A's 0 is the user's, not the hold's: nothing on record" none_held
check "A's Global Enable is 0" apo_value_is "$key_a" 0 0x0

echo "== 4. another program chooses B"
back select "$guid_b" >>"$out/select.txt"
check "B holds 0 in standby" wait_apo_value "$key_b" 0 0x0

echo "== 5. another program writes B's enable 1"
reg add "$key_b" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
check "B holds 0 again, whoever wrote it" wait_apo_value "$key_b" 0 0x0 10

echo "== 6. the companion comes back: standby ends"
companion_start "$companion"
check "B gets back its own 1 (,0 = 0x1)" wait_apo_value "$key_b" 0 0x1 10
check "A keeps the user's 0" apo_value_is "$key_a" 0 0x0

echo "== 7. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
check "B's Global Enable is 0" apo_value_is "$key_b" 0 0x0
check "the next start finds B's 1 stored (STANDBY_ENABLE_STATE=1)" stored_enable_is 1
check "and B at the way out's 0, A at the user's not (STANDBY_HELD_ENDPOINTS)" held_are "$guid_b=1"

echo "== 8. A on, B switched off; the panel starts again, A current"
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_b" /v "$apo,0" /t REG_DWORD /d 0 /f >/dev/null
sed -i '/^STANDBY_/d' "$(sound_ini_file)"
start_panel pc "$out/run.log" 120000 "$panel" "/f=$(winpath "$skin")"
back select "$guid_a" >>"$out/select.txt"
check "A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1
check "B's stays 0" apo_value_is "$key_b" 0 0x0

echo "== 9. the companion goes; B is chosen in the standby; the companion comes back"
companion_stop
check "A holds 0 in standby" wait_apo_value "$key_a" 0 0x0 10
back select "$guid_b" >>"$out/select.txt"
check "B's own 0 is taken as the one wanted" wait_for 10 stored_is STANDBY_ENABLE_ENDPOINT "$guid_b"
check "A is kept as left at 0 by the hold, B (at its own 0) not" held_are "$guid_a=1"
companion_start "$companion"
# B's 0 is its own: the end of standby tells it nothing new, and takes it
# off the record.
check "the standby's end leaves only A held" wait_for 10 held_are "$guid_a=1"
check "B keeps the user's 0" apo_value_is "$key_b" 0 0x0

echo "== 10. A chosen: it gets back its own 1"
back select "$guid_a" >>"$out/select.txt"
check "A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1
check "B's stays 0" apo_value_is "$key_b" 0 0x0

echo "== 11. the user quits with A current"
end_panel pc "$out/run.log" show 2
check "A's Global Enable is 0, the way out's" apo_value_is "$key_a" 0 0x0
check "A's 1 is stored (STANDBY_ENABLE_STATE=1)" stored_enable_is 1
check "with A as left at 0 by the way out, wanting 1" held_are "$guid_a=1"

echo "== 12. Windows' default output becomes B; the panel starts again"
default_output "$guid_b"
start_panel pc "$out/run.log" 120000 "$panel" "/f=$(winpath "$skin")"
check "the start takes B's own enable as the one wanted of B" wait_for 10 stored_is STANDBY_ENABLE_ENDPOINT "$guid_b"
check "B's stays 0" apo_value_is "$key_b" 0 0x0
check "and is stored (STANDBY_ENABLE_STATE=0)" stored_enable_is 0
check "A's stays 0" apo_value_is "$key_a" 0 0x0

echo "== 13. A chosen: it gets back its own 1"
back select "$guid_a" >>"$out/select.txt"
check "A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1
check "A's 1 is stored" wait_for 5 stored_enable_is 1
check "B's stays 0" apo_value_is "$key_b" 0 0x0

echo "== 14. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
check "A's Global Enable is 0" apo_value_is "$key_a" 0 0x0
check "B's stays 0" apo_value_is "$key_b" 0 0x0

echo "== 15. A and B on; the panel starts again, A current; the user turns Power off on A"
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_b" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
sed -i '/^STANDBY_/d' "$(sound_ini_file)"
default_output "$guid_a"
start_panel pc_keeps_boxes "$out/run.log" 120000 "$panel" "/f=$(winpath "$skin")"
back select "$guid_a" >>"$out/select.txt"
check "A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1
pc click "Power Button" --skin "$skin" >/dev/null
check "A's Global Enable is 0" wait_apo_value "$key_a" 0 0x0
check "B's stays 1" apo_value_is "$key_b" 0 0x1

echo "== 16. the companion goes; B is chosen in the standby; Power five times; the companion comes back"
check "no standby stored before the companion goes" test -z "$(sound_ini_standby_stored && echo stored)"
companion_stop
check "standby is entered" wait_for 15 sound_ini_standby_stored
back select "$guid_b" >>"$out/select.txt"
check "B holds 0 in standby" wait_apo_value "$key_b" 0 0x0
check "B is kept as left at 0 by the hold, wanting 1" wait_for 10 held_are "$guid_b=1"
pc click "Power Button" --skin "$skin" --times 5 >/dev/null
check "five clicks in standby bring up one warning box" wait_for 10 boxes_up 1
companion_start "$companion"
check "B gets back its own 1, the box unanswered" wait_apo_value "$key_b" 0 0x1 10
check "the standby's end takes the box down" wait_for 10 boxes_up 0
check "the standby's end leaves nothing on record" wait_for 10 none_held
check "A keeps the user's 0" apo_value_is "$key_a" 0 0x0

echo "== 17. another program writes A's enable 1 while B is current; A chosen"
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
back select "$guid_a" >>"$out/select.txt"
check "A keeps the 1 another program wrote" apo_value_is "$key_a" 0 0x1
end_panel pc "$out/run.log" show 2
# The way out's own 0 is the only one on record, and A's 1 the one kept.
check "A's Global Enable is 0, the way out's" apo_value_is "$key_a" 0 0x0
check "A's 1 is stored (STANDBY_ENABLE_STATE=1)" stored_enable_is 1
check "with A alone as left at 0 by the way out, wanting 1" held_are "$guid_a=1"
check "B keeps its 1" apo_value_is "$key_b" 0 0x1
finish_checks sound_endpoint_standby_e2e "output in $out"
