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
while [ $# -gt 0 ]; do
  case $1 in
    --panel) panel=$2; shift 2 ;;
    --ctl) ctl=$2; shift 2 ;;
    --apoback) apoback=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --wine) wine=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

source "$root/tests/rig/e2e-checks.sh"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin=$(dirname "$panel")/AurelSound.zip
class=NuvSkinAuSoundWindow
guid_a='{AAAAAAAA-0000-0000-0000-000000000001}'
guid_b='{BBBBBBBB-0000-0000-0000-000000000002}'
key_a="HKLM\\Software\\Nuv Labs\\APO\\$guid_a"
key_b="HKLM\\Software\\Nuv Labs\\APO\\$guid_b"
apo='{66E88EA2-A239-4E1F-82FF-2F45359AEC94}'
props_b="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\$guid_b\\Properties"
instance='{B3F8FA53-0004-438E-9003-51A46E139BFC},2'
pc() { "$wine" "$ctl" --class "$class" "$@" </dev/null 2>>"$out/panelctl.stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
reg() { "$wine" reg "$@" </dev/null 2>/dev/null | tr -d '\r'; }
back() { "$wine" "$apoback" "$@" </dev/null 2>>"$out/apoback.stderr" | tr -d '\r'; }
# The DWORD of an APO value of an endpoint key, as "0x..", or nothing.
apo_value() { # <key> <index>
  reg query "$1" /v "$apo,$2" | awk -v n="$apo,$2" 'tolower($1) == tolower(n) { print $3 }'
}
value_is() { [ "$(apo_value "$1" "$2")" = "$3" ]; }
wait_value() { # <key> <index> <value>
  local tries=50
  while [ $tries -gt 0 ]; do value_is "$1" "$2" "$3" && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}
visible_is() { pc find | grep -q " visible $1 "; }
wait_visible() { # <0|1>
  local tries=50
  while [ $tries -gt 0 ]; do visible_is "$1" && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}
tray_is() { [ "$(pc tray)" = "tray icons $1" ]; }
# Wine's tray process takes the icon's removal and return in its own time.
wait_tray() { # <count>
  local tries=50
  while [ $tries -gt 0 ]; do tray_is "$1" && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}
# The skin item's rectangle in the window: "x y w h".
item_rect() {
  python3 - "$skin" "$1" <<'EOF'
import re, sys, zipfile
layout = zipfile.ZipFile(sys.argv[1]).read("AurelSound.xml").decode("utf-8")
at = layout.index('<Item Name="%s">' % sys.argv[2])
numbers = re.findall(r"<Horizontal>(-?\d+)</Horizontal><Vertical>(-?\d+)</Vertical>", layout[at:])
print(*numbers[0], *numbers[1])
EOF
}
# Succeeds when two PNG shots differ inside the rectangle "x y w h".
shots_differ() { # <a.png> <b.png> <x> <y> <w> <h>
  python3 "$root/tests/rig/png_region.py" differ "$@"
}

mkdir -p "$out"
: > "$out/panelctl.stderr"
: > "$out/apoback.stderr"
rm -f "$out"/*.reg "$out"/*.png "$out/run.log" "$out/about.txt"
reg export "$key_a" "Z:$out/endpoint-a.reg" /y >/dev/null
reg export "$key_b" "Z:$out/endpoint-b.reg" /y >/dev/null
saved_instance=$(reg query "$props_b" /v "$instance" | awk -v n="$instance" 'tolower($1) == tolower(n) { print $3 }')
cleanup() {
  pc show 2 >/dev/null 2>&1
  for letter in a b; do
    key=key_$letter
    if [ -s "$out/endpoint-$letter.reg" ]; then
      reg delete "${!key}" /f >/dev/null
      reg import "Z:$out/endpoint-$letter.reg" >/dev/null
    fi
  done
  if [ -n "$saved_instance" ]; then
    reg add "$props_b" /v "$instance" /t REG_SZ /d "$saved_instance" /f >/dev/null
  else
    reg delete "$props_b" /v "$instance" /f >/dev/null
  fi
  [ -n "${own_server:-}" ] && nuv_wine_stop
}
trap cleanup EXIT

# B: Headphones and Movie, and no technology, so that choosing B must write
# the one its selection calls for.
reg add "$key_b" /v "$apo,9" /t REG_DWORD /d 2 /f >/dev/null
reg add "$key_b" /v "$apo,2" /t REG_DWORD /d 2 /f >/dev/null
reg delete "$key_b" /v "$apo,1" /f >/dev/null
reg add "$key_b" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null

echo "== 1. the panel starts over the APO back end"
pc run --timeout 180000 -- "$panel" >"$out/run.log" &
runner=$!
check "main window within 60 s" pc --timeout 60000 wait
sleep 2

echo "== 2. the About box"
pc post 274 1014 >/dev/null
for _ in $(seq 50); do
  pc boxes --close >>"$out/about.txt"
  grep -q '^box ' "$out/about.txt" && break
  sleep 0.2
done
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
check "B's speaker stays Headphone (,9 = 0x2)" wait_value "$key_b" 9 0x2
check "B's content stays Movie (,2 = 0x2)" value_is "$key_b" 2 0x2
check "B's technology is that of Headphone and Movie, RDHP (,1 = 0xb)" wait_value "$key_b" 1 0xb
sleep 1
pc shot "$out/b-plain.png" >/dev/null

echo "== 4. B becomes a USB endpoint"
reg add "$props_b" /v "$instance" /t REG_SZ /d 'USB\VID_1234&PID_5678\0001' /f >/dev/null
back select "$guid_a" >>"$out/select.txt"
sleep 1
back select "$guid_b" >>"$out/select.txt"
sleep 1.5
pc shot "$out/b-usb.png" >/dev/null
read -r ix iy iw ih < <(item_rect "Internal Speakers Button")
check "the Internal Speakers button is hidden on the USB endpoint" \
  shots_differ "$out/b-plain.png" "$out/b-usb.png" "$ix" "$iy" "$iw" "$ih"

echo "== 5. the meters"
back meter "$guid_b" 32767 65379 4 >"$out/meter.txt" &
meter=$!
sleep 1.5
pc shot "$out/meter-lit.png" >/dev/null
wait "$meter"
sleep 1
pc shot "$out/meter-dark.png" >/dev/null
read -r mx my mw mh < <(item_rect "Left Meter")
check "the shot while the APO meters differs inside \"Left Meter\"" \
  shots_differ "$out/meter-lit.png" "$out/meter-dark.png" "$mx" "$my" "$mw" "$mh"

echo "== 6. standby"
check "the window is shown before" visible_is 1
check "with its tray icon" tray_is 1
pc post 1127 1 >/dev/null
check "post 1127 1 hides the window" wait_visible 0
check "no tray icon" wait_tray 0
check "B's Global Enable is 0 (,0 = 0x0)" wait_value "$key_b" 0 0x0
pc post 1127 0 >/dev/null
check "post 1127 0 shows it again" wait_visible 1
check "its tray icon is back" wait_tray 1
check "B's Global Enable is 1 again" wait_value "$key_b" 0 0x1

echo "== 7. show 2 ends the panel with 0"
pc show 2 >/dev/null
wait "$runner"
check "the panel ended with 0" grep -q -x "exit 0" "$out/run.log"
echo "--- panelctl run"; cat "$out/run.log"
finish_checks sound_panel_e2e "output in $out"
