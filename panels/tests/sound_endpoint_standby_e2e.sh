#!/usr/bin/env bash
# End to end: the Sound panel of NuvPanel.exe over the real APO back end with
# two endpoints, both processing, and a skin whose companion program comes and
# goes, driven from outside by panelctl.exe and apoback.exe: the user turns
# Power off on A, the companion goes, another program chooses B and then
# writes B's enable. Each endpoint holds its own enable: B must hold 0 through
# the standby and after it, and the next start must find Power off stored.
# Run by ctest (label "display", alone) inside the rig's X11 prefix with the
# audio fixture, or by hand:
#
#   bash panels/tests/sound_endpoint_standby_e2e.sh [--panel EXE] [--ctl EXE] [--apoback EXE]
#        [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. The keys
# of A and B, the variant value and the panel's preferences file are put back
# at the end.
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
stored_enable_is() { tr -d '\r' 2>/dev/null < "$(sound_ini_file)" | grep -q -x -F "STANDBY_ENABLE_STATE=$1"; }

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
sound_ini_leave_out_standby "$out/saved.ini"
cleanup() {
  pc --timeout 1000 show 2 >/dev/null 2>&1
  companion_stop
  restore_key "$key_a" "$out/endpoint-a.reg"
  restore_key "$key_b" "$out/endpoint-b.reg"
  [ -n "${key_a_made:-}" ] && reg delete "$key_a" /f >/dev/null
  [ -n "${key_b_made:-}" ] && reg delete "$key_b" /f >/dev/null
  restore_dword "$apo_root" "$variant" "$saved_variant"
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
# the companion go.
check "no standby stored before the companion goes" test -z "$(sound_ini_standby_stored && echo stored)"
companion_stop
check "standby is entered (STANDBY_SHOW_STATE stored)" wait_for 15 sound_ini_standby_stored
check "A's Global Enable is 0" apo_value_is "$key_a" 0 0x0

echo "== 4. another program chooses B"
back select "$guid_b" >>"$out/select.txt"
check "B holds 0 in standby" wait_apo_value "$key_b" 0 0x0

echo "== 5. another program writes B's enable 1"
reg add "$key_b" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
check "B holds 0 again, whoever wrote it" wait_apo_value "$key_b" 0 0x0 10

echo "== 6. the companion comes back: standby ends"
companion_start "$companion"
# The end of standby reaches the endpoint within the window's next messages
# once the watchdog sees the companion: a 1 would be there by now.
sleep 2
enable=$(value_of "$key_b" "$apo,0")
check "B's Global Enable still reads 0 (,0 = $enable)" test "$enable" = 0x0
check "A's too" apo_value_is "$key_a" 0 0x0

echo "== 7. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
check "B's Global Enable is 0" apo_value_is "$key_b" 0 0x0
check "the next start finds Power off (STANDBY_ENABLE_STATE=0)" stored_enable_is 0
finish_checks sound_endpoint_standby_e2e "output in $out"
