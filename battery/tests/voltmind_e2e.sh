#!/usr/bin/env bash
# End to end: Voltmind64.exe and the 64-bit stand-in Ampero.dll copied to a
# scratch folder, driven from outside by voltprobe.exe. Run by ctest (label
# "display", alone) inside the rig's X11 prefix, or by hand:
#
#   bash battery/tests/voltmind_e2e.sh [--program EXE] [--ampero DLL] [--noexport DLL]
#                                      [--probe EXE] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. The
# mutex "Voltmind", C:\ProgramData\Voltmind.ini and the tray belong to the
# whole prefix, so nothing else may run a Voltmind meanwhile. Screenshots go
# to the output folder (default build/x86_64/battery/e2e).
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
program=$tree/bin/Voltmind64.exe
ampero=$tree/battery/Ampero.dll
noexport=$tree/battery/noexport/Ampero.dll
probe=$tree/battery/voltprobe.exe
out=$tree/battery/e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options program ampero noexport probe out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

vp() { e2e_run "$out/voltprobe.stderr" "$probe" "$@"; }
ini_status() { sed -n 's/^Status=\(.*\)\r\?$/\1/p' "$ini" 2>/dev/null | tr -d '\r'; }
last_command() { grep -o 'command=0x[0-9A-F]*' "$log" 2>/dev/null | tail -n 1 | cut -d= -f2; }
ini_status_is() { [ "$(ini_status)" = "$1" ]; }
last_command_is() { [ "$(last_command)" = "$1" ]; }
# The last mode change, and whether the mode was asked again after it.
last_change() { grep -o 'command=0x9[12]' "$log" 2>/dev/null | tail -n 1 | cut -d= -f2; }
asked_after_change_to() { [ "$(last_change)" = "$1" ] && last_command_is 0x90; }
enabled_is() { [ "$(vp enabled "$1")" = "$2" ]; } # <control id> <1|0>
tray_icons_are() { [ "$(vp trayicons)" = "$1" ]; }
set_mode() { printf 'mode=%s\nfull_answer=1\nfault=%s\nresets=0\n' "$1" "${2:-none}" > "$state"; }
traced_in_order() { # <file> <text>...: every text traced, in this order
  local file=$1; shift
  local previous=0 line
  for text in "$@"; do
    line=$(grep -n -F "$text\"" "$file" | head -n 1 | cut -d: -f1)
    [ -n "$line" ] && [ "$line" -gt "$previous" ] || return 1
    previous=$line
  done
}

scratch=$out/scratch
rm -rf "$scratch"
mkdir -p "$scratch/app" "$scratch/bare" "$scratch/noexport"
: > "$out/voltprobe.stderr"
cp "$program" "$scratch/app/"
cp "$ampero" "$scratch/app/Ampero.dll"
cp "$program" "$scratch/bare/"
cp "$program" "$scratch/noexport/"
cp "$noexport" "$scratch/noexport/Ampero.dll"
exe=$(basename "$program")
state=$scratch/ampero.sim
log=$scratch/ampero.log
ini=$WINEPREFIX/drive_c/ProgramData/Voltmind.ini
export AMPERO_SIM_STATE=$(winpath "$state") AMPERO_SIM_LOG=$(winpath "$log")
set_mode full
rm -f "$ini" "$log" "$out"/shot-*.png

cleanup() {
  vp end >/dev/null 2>&1
  rm -f "$ini"
  e2e_leave_rig
}
trap cleanup EXIT

icons_before=$(vp trayicons)

echo "== 1. first start"
(cd "$scratch/app" && WINEDEBUG=-all,warn+seh exec "$wine" "./$exe" </dev/null >/dev/null 2>"$out/voltmind.stderr") &
instance=$!
check "one Voltmind window" vp wait Voltmind exists 30000
check "hidden" vp wait Voltmind hidden 5000
check "exactly one" test "$(vp count Voltmind)" = 1
check "\"must create file.\" traced" wait_for 10 grep -q -F 'must create file."' "$out/voltmind.stderr"
check "INI Status=0 (stand-in in Full)" wait_for 10 ini_status_is 0
check "one tray icon added" wait_for 10 tray_icons_are $((icons_before + 1))

echo "== 2. second start"
(cd "$scratch/app" && timeout 60 "$wine" "./$exe" </dev/null >/dev/null 2>&1)
check "second start exits 0" test $? = 0
check "still one window" test "$(vp count Voltmind)" = 1

echo "== 3. tray click shows the dialog"
vp tray 0x201
check "dialog visible" vp wait Voltmind visible 5000
settled_shot vp 10 "$out/shot-main.png"
check "shot-main.png" test -s "$out/shot-main.png"

echo "== 4. S button"
vp click 1003
check "library got 0x92, then asked" wait_for 10 asked_after_change_to 0x92
check "INI Status=1" wait_for 10 ini_status_is 1
check "S disabled" wait_for 10 enabled_is 1003 0
check "F enabled" wait_for 10 enabled_is 1004 1

echo "== 4b. F button, the library refusing the change"
set_mode smart refuse
vp click 1004
check "library got 0x91, then asked" wait_for 10 asked_after_change_to 0x91
check "still Smart in the library" grep -q '^mode=smart' "$state"
check "INI still Status=1" test "$(ini_status)" = 1
check "S still disabled" test "$(vp enabled 1003)" = 0
check "F still enabled" test "$(vp enabled 1004)" = 1
set_mode smart

echo "== 5. hotkey Full"
: > "$log"
vp hotkey 0x81 0x34
check "status popup visible" vp wait BatteryStatus visible 5000
check "library got 0x91, then asked" asked_after_change_to 0x91
check "INI Status=0" test "$(ini_status)" = 0
vp shot "$(winpath "$out/shot-status.png")"
check "shot-status.png" test -s "$out/shot-status.png"
check "status popup gone within 5 s" vp wait BatteryStatus hidden 5000
check "dialog hidden by the hotkey" vp wait Voltmind hidden 1000

echo "== 6. suspend and resume"
sed -i 's/^Status=.*/Status=7/' "$ini"
vp power 4
check "suspend writes the INI" test "$(ini_status)" = 0
set_mode smart
vp power 7
check "resume asks the library (0x90)" test "$(last_command)" = 0x90
check "Smart status popup" vp wait BatteryStatus visible 5000
check "INI Status=1" test "$(ini_status)" = 1
check "S disabled" test "$(vp enabled 1003)" = 0
check "popup closes" vp wait BatteryStatus hidden 6000
vp power 7
if vp wait BatteryStatus visible 1500 2>/dev/null; then fail "a second resume shows nothing"; else pass "a second resume shows nothing"; fi
sed -i 's/^Status=.*/Status=7/' "$ini"
check "session end answers yes" test "$(vp endsession)" = 1
check "session end writes the INI" test "$(ini_status)" = 1

echo "== 7. TaskbarCreated"
vp taskbarcreated
# The broadcast returns once Voltmind has added its icon again; a second icon
# would reach Wine's tray in the tray's own time: a pause for what must not
# come.
sleep 1
check "exactly one icon after TaskbarCreated" test "$(vp trayicons)" = $((icons_before + 1))
vp shot "$(winpath "$out/shot-tray.png")"
check "shot-tray.png" test -s "$out/shot-tray.png"

echo "== 8. no usable library"
check "instance ended" vp end
wait "$instance" 2>/dev/null
for kind in bare noexport; do
  # The current folder holds a working Ampero.dll: it must not be used.
  (cd "$scratch/app" && WINEDEBUG=-all,warn+seh timeout 60 "$wine" "../$kind/$exe" </dev/null >/dev/null 2>"$out/$kind.stderr")
  check "$kind: exits 0" test $? = 0
  check "$kind: \"Ampero.dll ERROR!\" then \"Ampero.dll error\"" \
    traced_in_order "$out/$kind.stderr" "Ampero.dll ERROR!" "Ampero.dll error"
  check "$kind: no window" test "$(vp count Voltmind)" = 0
done

echo
finish_checks voltmind_e2e "screenshots in $out"
