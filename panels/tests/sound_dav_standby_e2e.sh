#!/usr/bin/env bash
# End to end: the DAV variant of the Sound panel in NuvPanel.exe, whose skin
# names a companion program that comes and goes, driven from outside by
# panelctl.exe: the user turns Power off on External speakers with Music,
# and the end of the standby the companion's absence began must leave
# processing off. Run by ctest (label "display", alone) inside the rig's X11
# prefix with the audio fixture, or by hand:
#
#   bash panels/tests/sound_dav_standby_e2e.sh [--panel EXE] [--ctl EXE] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. Endpoint
# A's key, the variant value, the External content preference and the
# panel's preferences file are put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
out=$tree/panels/dav-standby-e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

class=NuvSkinAuSoundWindow
skin=$out/skin/AurelSound.zip
companion=$out/nuvdavcompanion.exe
# The install-time value that makes the Sound edition's panel the DAV one.
apo_root='HKLM\Software\Nuv Labs\APO'
variant='{57575026-BA8B-4E5D-A621-8C4BE1AAA21D},1'
# What the DAV panel remembers of the content used with External speakers.
preference_key='HKCU\Software\Nuv Labs\APO'
preference=OASLNM_Ext_ContentPref
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }

mkdir -p "$out/skin"
: > "$out/panelctl.stderr"
rm -f "$out"/*.reg "$out"/*.ini "$out/run.log"
save_key "$key_a" "$out/endpoint-a.reg"
# A fresh prefix has no key for A until a panel first takes the endpoint;
# the key that panel makes copies the root's values, the variant's too.
[ -s "$out/endpoint-a.reg" ] || key_a_made=1
saved_variant=$(value_of "$apo_root" "$variant")
saved_preference=$(value_of "$preference_key" "$preference")
sound_ini_leave_out_standby "$out/saved.ini"
cleanup() {
  pc --timeout 1000 show 2 >/dev/null 2>&1
  companion_stop
  restore_key "$key_a" "$out/endpoint-a.reg"
  [ -n "${key_a_made:-}" ] && reg delete "$key_a" /f >/dev/null
  restore_dword "$apo_root" "$variant" "$saved_variant"
  restore_text "$preference_key" "$preference" "$saved_preference"
  sound_ini_put_back "$out/saved.ini"
  e2e_leave_rig
}
trap cleanup EXIT

skin_with_properties "$skin" "$(dirname "$panel")/AurelSound.zip" "Watchdog_0=$(basename "$companion")"
reg add "$apo_root" /v "$variant" /t REG_DWORD /d 5 /f >/dev/null
# Endpoint A, the current one: External speakers and Music, processing on.
reg add "$key_a" /v "$apo,9" /t REG_DWORD /d 3 /f >/dev/null
reg add "$key_a" /v "$apo,2" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
# The DAV panel writes the pair's content here as it is made: its mark.
reg delete "$preference_key" /v "$preference" /f >/dev/null

echo "== 1. the DAV panel starts with its companion running"
companion_start "$companion"
start_panel pc "$out/run.log" 120000 "$panel" "/f=$(winpath "$skin")"
check "the DAV panel remembers Music for External ($preference)" \
  value_is "$preference_key" "$preference" AURGLOB-Music
check "A stays External (,9 = 0x3)" apo_value_is "$key_a" 9 0x3
check "and Music (,2 = 0x1)" apo_value_is "$key_a" 2 0x1
check "A's Global Enable is 1 (,0 = 0x1)" wait_apo_value "$key_a" 0 0x1

echo "== 2. the user turns Power off"
pc click "Power Button" --skin "$skin" >/dev/null
check "A's Global Enable is 0" wait_apo_value "$key_a" 0 0x0

echo "== 3. the companion goes: standby"
# A panel started shown keeps its window in standby; Power there only
# shows the skin's "Watchdog Warning", which "panelctl run" prints and
# answers. The watchdog looks every 0.3 s: a click before it saw the
# companion go would switch processing on, and fail below.
check "no standby stored before the companion goes" test -z "$(sound_ini_standby_stored && echo stored)"
companion_stop
check "standby is entered (STANDBY_SHOW_STATE stored)" wait_for 15 sound_ini_standby_stored
warning='"The enhancement is paused: its companion program is not running."'
warnings=$(count_lines -F "$warning" "$out/run.log")
pc click "Power Button" --skin "$skin" >/dev/null
check "Power shows the standby warning" wait_lines -F "$warning" $((warnings + 1)) 10 "$out/run.log"
check "A's Global Enable is 0" apo_value_is "$key_a" 0 0x0

echo "== 4. the companion comes back: standby ends"
companion_start "$companion"
# The end of standby reaches the endpoint within the window's next
# messages once the watchdog sees the companion: a 1 would be there by now,
# and must not come later either.
sleep 2
enable=$(value_of "$key_a" "$apo,0")
check "A's Global Enable still reads 0 (,0 = $enable)" test "$enable" = 0x0

echo "== 5. Power turns it on"
pc click "Power Button" --skin "$skin" >/dev/null
check "A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1
check "with no standby warning" test "$(count_lines -F "$warning" "$out/run.log")" = $((warnings + 1))

echo "== 6. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
finish_checks sound_dav_standby_e2e "output in $out"
