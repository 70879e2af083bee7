#!/usr/bin/env bash
# End to end: NuvPanel.exe with its bundled skin over the real APO back end,
# driven from outside by panelctl.exe. Run by ctest (label "display", alone)
# inside the rig's X11 prefix, whose endpoints A and B carry the APO, or by
# hand:
#
#   bash tests/nuvpanel_e2e.sh [--panel EXE] [--ctl EXE] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. What the
# clicks write to endpoint A's key is put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
out=$tree/tests/nuvpanel-e2e
wine=/usr/lib/wine/wine64
args=("$@")
while [ $# -gt 0 ]; do
  case $1 in
    --panel) panel=$2; shift 2 ;;
    --ctl) ctl=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --wine) wine=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done

source "$root/tests/rig/e2e-checks.sh"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin=$(dirname "$panel")/AurelSound.zip
class=NuvSkinAuSoundWindow
key='HKLM\Software\Nuv Labs\APO\{AAAAAAAA-0000-0000-0000-000000000001}'
apo='{66E88EA2-A239-4E1F-82FF-2F45359AEC94}'
pc() { "$wine" "$ctl" --class "$class" "$@" </dev/null 2>>"$out/panelctl.stderr" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
reg() { "$wine" reg "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# The DWORD of an APO value of endpoint A, as "0x..", or nothing.
apo_value() { reg query "$key" /v "$apo,$1" | awk -v n="$apo,$1" 'tolower($1) == tolower(n) { print $3 }'; }
value_is() { [ "$(apo_value "$1")" = "$2" ]; }
wait_value() { # <index> <value>
  local tries=50
  while [ $tries -gt 0 ]; do value_is "$1" "$2" && return 0; sleep 0.1; tries=$((tries - 1)); done
  return 1
}

mkdir -p "$out"
: > "$out/panelctl.stderr"
saved=$out/endpoint-a.reg
rm -f "$saved" "$out/run.log" "$out/second.log" "$out/NuvPanel.png"
reg export "$key" "Z:$saved" /y >/dev/null
cleanup() {
  pc show 2 >/dev/null 2>&1
  if [ -s "$saved" ]; then
    reg delete "$key" /f >/dev/null
    reg import "Z:$saved" >/dev/null
  fi
  [ -n "${own_server:-}" ] && nuv_wine_stop
}
trap cleanup EXIT
# Internal speakers, Music and technology 1 before the start, so each click
# below must change its value.
for index in 9 2 1; do
  reg add "$key" /v "$apo,$index" /t REG_DWORD /d 1 /f >/dev/null
done
check "endpoint A starts as Internal (,9 = 0x1)" value_is 9 0x1
check "and Music (,2 = 0x1)" value_is 2 0x1

echo "== 1. the panel starts and shows its main window"
pc run --timeout 120000 -- "$panel" >"$out/run.log" &
runner=$!
check "main window within 60 s" pc --timeout 60000 wait
sleep 2
shot_line=$(pc shot "$out/NuvPanel.png")
# The main window is 520 x 270; the shot also holds the drawer below it.
check "a shot of the skin's window width, 520, and at least its height, 270 ($shot_line)" \
  awk '{ exit !($3 == 520 && $4 >= 270) }' <<<"$shot_line"

echo "== 2. clicks reach the endpoint's key"
pc click "Headphones Button" --skin "$skin" >/dev/null
check "speaker type Headphone (,9 = 0x2)" wait_value 9 0x2
pc click "Movie Button" --skin "$skin" >/dev/null
check "content type Movie (,2 = 0x2)" wait_value 2 0x2
check "technology RDHP (,1 = 0xb)" wait_value 1 0xb

echo "== 3. a second start hands over to the running one"
pc run --timeout 60000 -- "$panel" >"$out/second.log"
check "the second start ends with 0" grep -q -x "exit 0" "$out/second.log"
check "the first one still runs" pc --timeout 2000 wait

echo "== 4. show 2 ends the panel with 0"
pc show 2 >/dev/null
wait "$runner"
check "the panel ended with 0" grep -q -x "exit 0" "$out/run.log"
check "no message box on the way" bash -c "! grep -q '^box' '$out/run.log'"
echo "--- panelctl run"; cat "$out/run.log"
finish_checks nuvpanel_e2e "output in $out"
