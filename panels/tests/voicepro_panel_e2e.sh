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
while [ $# -gt 0 ]; do
  case $1 in
    --panel) panel=$2; shift 2 ;;
    --ctl) ctl=$2; shift 2 ;;
    --skin) skin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --wine) wine=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
source "$root/tests/rig/e2e-checks.sh"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin_arg="/f=Z:${skin//\//\\}"
class=NuvSkinAuVoiceProWindow
mutex='Global\com.nuvlabs.captureapomutex'
guid_a='{AAAAAAAA-0000-0000-0000-000000000001}'
key_a="HKLM\\Software\\Nuv Labs\\APO\\$guid_a"
apo='{66E88EA2-A239-4E1F-82FF-2F45359AEC94}'
pc() { "$wine" "$ctl" --class "$class" "$@" </dev/null 2>>"$out/panelctl.stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
reg() { "$wine" reg "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# The DWORD of an APO value of an endpoint key, as "0x..", or nothing.
apo_value() { # <key> <index>
  reg query "$1" /v "$apo,$2" | awk -v n="$apo,$2" 'tolower($1) == tolower(n) { print $3 }'
}
wait_value() { # <key> <index> <value> <tenths of a second>
  local tries=$4
  while [ "$tries" -gt 0 ]; do [ "$(apo_value "$1" "$2")" = "$3" ] && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}
drawer_shown() { pc advanced | grep -q '^advanced shown 1 '; }
# The skin item's rectangle in the window, "x y w h" ("x y" for a point).
item_rect() {
  python3 - "$skin" "$1" <<'EOF'
import re, sys, zipfile
layout = zipfile.ZipFile(sys.argv[1]).read("AurelVoicePro.xml").decode("utf-8")
at = layout.index('<Item Name="%s">' % sys.argv[2])
numbers = re.findall(r"<Horizontal>(-?\d+)</Horizontal><Vertical>(-?\d+)</Vertical>", layout[at:])
print(*[n for pair in numbers[:2] for n in pair])
EOF
}
# Succeeds when two PNG shots of one size differ inside the rectangle "x y w h".
shots_differ() { # <a.png> <b.png> <x> <y> <w> <h>
  python3 "$root/tests/rig/png_region.py" differ "$@"
}

mkdir -p "$out"
: > "$out/panelctl.stderr"
rm -f "$out"/*.reg "$out"/*.png "$out/run.log" "$out/mutex.log"
reg export "$key_a" "Z:$out/endpoint-a.reg" /y >/dev/null
cleanup() {
  pc show 2 >/dev/null 2>&1
  if [ -s "$out/endpoint-a.reg" ]; then
    reg delete "$key_a" /f >/dev/null
    reg import "Z:$out/endpoint-a.reg" >/dev/null
  fi
  [ -n "${own_server:-}" ] && nuv_wine_stop
}
trap cleanup EXIT

# A starts on Music with the override off: the first reading keeps Music.
reg add "$key_a" /v "$apo,2" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_a" /v "$apo,13" /t REG_DWORD /d 0 /f >/dev/null

# A panel the prefix already runs (one its Startup folder started at boot, say)
# would take the start's single-instance mutex: it is asked to quit first.
for other in NuvSkinAuSoundWindow NuvSkinVoiceWindow NuvSkinAuVoiceProWindow; do
  "$wine" "$ctl" --class "$other" --timeout 1000 show 2 </dev/null >/dev/null 2>&1
done
sleep 1

echo "== 1. the panel starts with the Voice Pro skin"
pc run --timeout 180000 -- "$panel" "$skin_arg" >"$out/run.log" &
runner=$!
check "main window of class $class within 60 s" pc --timeout 60000 wait
sleep 2
check "the drawer is shown with the panel" drawer_shown
pc shot "$out/vp.png" >/dev/null
check "the shot vp.png is written" test -s "$out/vp.png"
check "A's content is Music (,2 = 0x1)" wait_value "$key_a" 2 0x1 30

echo "== 2. the Advanced button opens the drawer"
check "click \"Advanced Button\"" pc click "Advanced Button" --skin "Z:$skin"
sleep 2
pc shot "$out/vp-open.png" >/dev/null
# The drawer stands at the spawn point; its size as panelctl sees it.
read -r sx sy _ < <(item_rect "Advanced Spawn Point")
read -r dw dh < <(pc advanced | awk '{ print $7, $8 }')
check "the drawer's content came into view (the shots differ below the spawn point)" \
  shots_differ "$out/vp.png" "$out/vp-open.png" "$sx" "$sy" "$dw" "$dh"

echo "== 3. the capture APO comes and goes"
reg add "$key_a" /v "$apo,13" /t REG_DWORD /d 1 /f >/dev/null
"$wine" "$ctl" mutex "$mutex" 10 </dev/null >"$out/mutex.log" 2>&1 &
holder=$!
check "A's content becomes Voice (,2 = 0x3) within 3 s of the mutex" wait_value "$key_a" 2 0x3 40
sleep 1
pc shot "$out/vp-voice.png" >/dev/null
read -r vx vy vw vh < <(item_rect "Voice Button")
read -r mx my mw mh < <(item_rect "Multimedia Button")
check "the Voice indicator changed" shots_differ "$out/vp-open.png" "$out/vp-voice.png" "$vx" "$vy" "$vw" "$vh"
check "the Multimedia indicator changed" shots_differ "$out/vp-open.png" "$out/vp-voice.png" "$mx" "$my" "$mw" "$mh"
wait "$holder"
check "A's content is Music again (,2 = 0x1) within 3 s of the mutex's end" wait_value "$key_a" 2 0x1 40

echo "== 4. show 2 ends the panel with 0"
pc show 2 >/dev/null
wait "$runner"
check "the panel ended with 0" grep -q -x "exit 0" "$out/run.log"
echo "--- panelctl run"; cat "$out/run.log"
finish_checks voicepro_panel_e2e "output in $out"
