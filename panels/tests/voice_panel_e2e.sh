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
while [ $# -gt 0 ]; do
  case $1 in
    --panel) panel=$2; shift 2 ;;
    --ctl) ctl=$2; shift 2 ;;
    --apoback) apoback=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --wine) wine=$2; shift 2 ;;
    --skin) skin=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

source "$root/tests/rig/e2e-checks.sh"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

winskin="Z:${skin//\//\\}"
class=NuvSkinVoiceWindow
drawer=NuvSkinVoiceAdvancedWindow
guid_a='{AAAAAAAA-0000-0000-0000-000000000001}'
key_a="HKLM\\Software\\Nuv Labs\\APO\\$guid_a"
apo='{66E88EA2-A239-4E1F-82FF-2F45359AEC94}'
props_a="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Render\\$guid_a\\Properties"
instance='{B3F8FA53-0004-438E-9003-51A46E139BFC},2'
pc() { "$wine" "$ctl" --class "$class" "$@" </dev/null 2>>"$out/panelctl.stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
pcd() { "$wine" "$ctl" --class "$drawer" "$@" </dev/null 2>>"$out/panelctl.stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
reg() { "$wine" reg "$@" </dev/null 2>/dev/null | tr -d '\r'; }
back() { "$wine" "$apoback" "$@" </dev/null 2>>"$out/apoback.stderr" | tr -d '\r'; }
apo_value() { # <index>
  reg query "$key_a" /v "$apo,$1" | awk -v n="$apo,$1" 'tolower($1) == tolower(n) { print $3 }'
}
wait_value() { # <index> <value>
  local tries=50
  while [ $tries -gt 0 ]; do [ "$(apo_value "$1")" = "$2" ] && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}
# find prints " visible N " for the window of that panelctl.
wait_visible() { # <pc|pcd> <0|1>
  local tries=60
  while [ $tries -gt 0 ]; do "$1" find | grep -q " visible $2 " && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}
tray_is() { [ "$(pc tray)" = "tray icons $1" ]; }
# The rectangle "x y w h" of a skin item of the layout, in its window.
item_rect() {
  python3 - "$skin" "$1" <<'EOF'
import re, sys, zipfile
layout = zipfile.ZipFile(sys.argv[1]).read("AurelVoice.xml").decode("utf-8")
at = layout.index('<Item Name="%s">' % sys.argv[2])
numbers = re.findall(r"<Horizontal>(-?\d+)</Horizontal><Vertical>(-?\d+)</Vertical>", layout[at:])
print(*numbers[0], *numbers[1])
EOF
}
# Succeeds when two PNG shots differ inside the rectangle "x y w h".
shots_differ() { # <a.png> <b.png> <x> <y> <w> <h>
  python3 "$root/tests/rig/png_region.py" differ "$@"
}
ini_file() { find "$WINEPREFIX/drive_c/users" -path '*/Nuv Aurel Voice/Nuv Aurel Voice APO.ini' 2>/dev/null | head -n 1; }

mkdir -p "$out"
: > "$out/panelctl.stderr"
: > "$out/apoback.stderr"
rm -f "$out"/*.reg "$out"/*.png "$out/run.log" "$out/about.txt"
reg export "$key_a" "Z:$out/endpoint-a.reg" /y >/dev/null
saved_instance=$(reg query "$props_a" /v "$instance" | awk -v n="$instance" 'tolower($1) == tolower(n) { print $3 }')
ini=$(ini_file)
[ -n "$ini" ] && sed -i '/^SEL_VOICE_/d' "$ini"
cleanup() {
  pc close >/dev/null 2>&1
  if [ -s "$out/endpoint-a.reg" ]; then
    reg delete "$key_a" /f >/dev/null
    reg import "Z:$out/endpoint-a.reg" >/dev/null
  fi
  if [ -n "$saved_instance" ]; then
    reg add "$props_a" /v "$instance" /t REG_SZ /d "$saved_instance" /f >/dev/null
  else
    reg delete "$props_a" /v "$instance" /f >/dev/null
  fi
  [ -n "${own_server:-}" ] && nuv_wine_stop
}
trap cleanup EXIT
# Internal speakers at the start, so the Headset click must change it.
reg add "$key_a" /v "$apo,9" /t REG_DWORD /d 1 /f >/dev/null

echo "== 1. the Voice panel starts with its tray icon"
pc run --timeout 180000 -- "$panel" "/f=$winskin" >"$out/run.log" &
runner=$!
check "main window within 60 s" pc --timeout 60000 wait
check "the drawer's window" pcd --timeout 10000 wait
sleep 2
check "tray icons 1" tray_is 1

echo "== 2. the drawer's tab opens it"
pc shot "$out/closed.png" >/dev/null
# The closed drawer shows only its tab, moved to the window's top: the
# click goes to the tab's centre there.
read -r tx _ tw th < <(item_rect "Tab")
check "click the drawer's \"Tab\"" pcd click-at "$((tx + tw / 2))" "$((th / 2))"
sleep 2
pc shot "$out/open.png" >/dev/null
read -r open_w open_h < <(python3 "$root/tests/rig/png_region.py" size "$out/open.png")
check "the shot of the open drawer differs below the main window" \
  shots_differ "$out/closed.png" "$out/open.png" 0 206 "$open_w" "$((open_h - 206))"

echo "== 3. Headset"
check "click \"Headset Button\"" pc click "Headset Button" --skin "$winskin"
check "A's speaker becomes Headphone (,9 = 0x2)" wait_value 9 0x2
sleep 1
pc shot "$out/headset.png" >/dev/null
read -r hx hy hw hh < <(item_rect "Headset Button")
check "Headset is lit" shots_differ "$out/open.png" "$out/headset.png" "$hx" "$hy" "$hw" "$hh"

echo "== 4. SC_CLOSE goes to the tray, show 0 0 brings both back"
pc post 0x112 0xF060 >/dev/null
check "the panel hides" wait_visible pc 0
check "and its drawer" wait_visible pcd 0
pc show 0 0 >/dev/null
check "show 0 0 shows the panel" wait_visible pc 1
check "and its drawer" wait_visible pcd 1

echo "== 5. the About box, closed by SC_MINIMIZE"
pc post 0x112 1010 >/dev/null
for _ in $(seq 50); do
  pc boxes --answer none >>"$out/about.txt"
  grep -q '^box ' "$out/about.txt" && break
  sleep 0.2
done
cat "$out/about.txt"
check "caption \"Aurel Voice\"" grep -q -F 'box "Aurel Voice" ' "$out/about.txt"
check "the skin's info" grep -q -F 'Audio enhancement for notebooks.' "$out/about.txt"
check "the link \"www.example.com\"" grep -q -F 'box-control 1000 "www.example.com"' "$out/about.txt"
pc post 0x112 0xF020 >/dev/null
check "SC_MINIMIZE hides the panel" wait_visible pc 0
# The box closes once both windows are hidden, which Xvfb takes its time for.
about_gone() {
  local tries=60
  while [ $tries -gt 0 ]; do
    pc boxes --answer none >"$out/about-after.txt"
    grep -q '^box ' "$out/about-after.txt" || return 0
    sleep 0.2; tries=$((tries - 1))
  done
  return 1
}
check "and closed the About box" about_gone
pc show 0 0 >/dev/null
check "shown again" wait_visible pc 1

echo "== 6. A becomes a USB endpoint"
sleep 1
pc shot "$out/plain.png" >/dev/null
reg add "$props_a" /v "$instance" /t REG_SZ /d 'USB\VID_FFFF&PID_0001\1' /f >/dev/null
back select "$guid_a" >"$out/select.txt"
sleep 2
pc shot "$out/usb.png" >/dev/null
read -r ix iy iw ih < <(item_rect "Internal Speakers Button")
check "the Internal Speakers button is hidden" shots_differ "$out/plain.png" "$out/usb.png" "$ix" "$iy" "$iw" "$ih"

echo "== 7. close ends the panel, the selections are saved"
pc close >/dev/null
check "the window is gone" pc --timeout 30000 wait --gone
wait "$runner"
echo "--- panelctl run"; cat "$out/run.log"
check "the panel ended with 0" grep -q -x "exit 0" "$out/run.log"
ini=$(ini_file)
echo "preferences: ${ini:-none}"
for name in SEL_VOICE_INT SEL_VOICE_HP SEL_VOICE_EXT; do
  check "$name in \"Nuv Aurel Voice APO.ini\"" bash -c "tr -d '\0\r' < '$ini' | grep -q '^$name='"
done
finish_checks voice_panel_e2e "output in $out"
