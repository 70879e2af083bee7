#!/usr/bin/env bash
# End to end: the control panel's start, NuvPanel.exe and shellrig.exe (the
# same start with the rig's test panel in every edition's slot), driven by
# panelctl.exe, which answers and prints their message boxes and exit codes.
# Run by ctest in two parts, or by hand:
#
#   bash shell/tests/panel_start_e2e.sh [--part windowless|display|all] [--panel EXE] [--rig EXE]
#        [--testpanel EXE] [--ctl EXE] [--skin ZIP] [--zyra ZIP] [--out DIR] [--wine WINE64]
#
# "windowless" runs in the rig's headless prefix (the starts that end before
# a window, and the agent); "display" under Xvfb in the X11 prefix (the
# panels that show, and NuvPanel.exe in the watchdog's standby at start). Without a rig around it, each part starts its own
# ("all" by hand: both, one after the other). Named objects and the stored
# command line belong to the whole prefix: ctest runs each part alone among
# the programs' starts.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
part=all
panel=$tree/bin/NuvPanel.exe
rig=$tree/bin/shellrig.exe
testpanel=$tree/panels/testing/testpanel.exe
ctl=$tree/tools/panelctl.exe
skin=$tree/bin/AurelSound.zip
zyra=$root/build/skins/ZyraHD.zip
out=$tree/shell/start-e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options part panel rig testpanel ctl skin zyra out wine -- "$@"
case $part in
  all)
    # By hand: each part in its own rig.
    status=0
    for each in windowless display; do
      bash "${BASH_SOURCE[0]}" "${args[@]}" --part "$each" || status=1
    done
    exit $status ;;
  windowless) e2e_enter_rig null "${BASH_SOURCE[0]}" "${args[@]}" ;;
  display) e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}" ;;
  *) echo "unknown part: $part" >&2; exit 2 ;;
esac

out=$out/$part
rm -rf "$out"
mkdir -p "$out"
: > "$out/panelctl.stderr"
# panelctl [--class NAME] ARGS..., its output without carriage returns.
pc() { e2e_run "$out/panelctl.stderr" "$ctl" "$@"; }
# Texts the programs write, UTF-16 or not, as plain lines.
plain() { tr -d '\0\r' < "$1" 2>/dev/null; }
lacks_match() { ! grep -q -- "$2" "$1"; }
boxes_of() { grep -c '^box ' "$1"; }
show_file() { echo "--- $1"; sed 's/^/    /' "$1"; }

# A copy of the bundled skin (or --from ZIP's) with its layout, global
# strings and settings changed:
#   make_skin OUT.zip [--from ZIP] 'Name=value'... (global properties of the
#   layout, set or added) [--title TEXT] (the localised "Application Title")
#   [--control PRESET NAME VALUE]... (a control put first in that preset of
#   the settings file)
make_skin() {
  local source=$skin
  [ "${2:-}" = --from ] && { source=$3; set -- "$1" "${@:4}"; }
  local target=$1 properties=() edits=()
  shift
  while [ $# -gt 0 ]; do
    case $1 in
      --title) edits+=("$1" "$2"); shift 2 ;;
      --control) edits+=("$1" "$2" "$3" "$4"); shift 4 ;;
      *) properties+=("$1"); shift ;;
    esac
  done
  python3 - "$source" "$target" "${edits[@]}" <<'EOF'
import re, sys, zipfile
source, target, *changes = sys.argv[1:]
title = None
controls = []
while changes:
    change = changes.pop(0)
    if change == "--title":
        title = changes.pop(0)
    else:
        controls.append(changes[:3])
        del changes[:3]
with zipfile.ZipFile(source) as archive:
    entries = [(info, archive.read(info.filename)) for info in archive.infolist()]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
    for info, data in entries:
        if info.filename.endswith("_Settings.xml") and controls:
            text = data.decode("utf-8")
            for preset, name, value in controls:
                at = text.index("<controls>", text.index("<name>%s</name>" % preset)) + len("<controls>")
                text = text[:at] + '\r\n\t\t\t<control name="%s">%s</control>' % (name, value) + text[at:]
            data = text.encode("utf-8")
        elif info.filename == "Nuv_Global_Strings.xml" and title is not None:
            text = data.decode("utf-8")
            text = re.sub(r'(<Item Name="Application Title">\s*<Text>)[^<]*(</Text>)',
                          lambda m: m.group(1) + title + m.group(2), text)
            data = text.encode("utf-8")
        archive.writestr(info.filename, data)
EOF
  # The layout's properties by the rig's shared step, over the copy.
  [ ${#properties[@]} -eq 0 ] || skin_with_properties "$target" "$target" "${properties[@]}"
}

run_windowless() {
  local stored_key='HKLM\Software\Nuv Labs\APO\Nuv Aurel Sound'
  local alone=$out/alone
  mkdir -p "$alone"
  cp "$panel" "$alone/NuvPanel.exe"
  # The stored line belongs to the prefix: put back as it was.
  local saved=$out/stored-key.reg
  reg export "$stored_key" "$(winpath "$saved")" /y >/dev/null || rm -f "$saved"
  restore_stored() {
    reg delete "$stored_key" /v ControlPanelArg /f >/dev/null
    [ -s "$saved" ] && reg import "$(winpath "$saved")" >/dev/null
    return 0
  }

  echo "== 1. /d=FILE with \"ControlPanelArg\" stored and no skin: the report, exit 0"
  reg add "$stored_key" /v ControlPanelArg /t REG_SZ /d '/f=Z:\none\Stored.zip' /f >/dev/null
  pc run --timeout 60000 -- "$alone/NuvPanel.exe" "/d=$(winpath "$out/report.txt")" > "$out/report.log"
  restore_stored
  show_file "$out/report.log"
  check "exit 0" has_line "$out/report.log" "exit 0"
  check "no box" lacks_match "$out/report.log" '^box '
  check "the report written" bash -c "tr -d '\0\r' < '$out/report.txt' | grep -q 'Nuv APO Diagnostic Report'"

  echo "== 2. /f=Z:\\none\\Gone.zip: one box captioned \"Nuv Labs\", exit -1"
  pc run --timeout 60000 -- "$panel" '/f=Z:\none\Gone.zip' > "$out/gone.log"
  show_file "$out/gone.log"
  check "the box" has_line "$out/gone.log" 'box "Nuv Labs" "The specified resource file is invalid.\n"'
  check "only that box" test "$(boxes_of "$out/gone.log")" = 1
  check "exit -1" has_line "$out/gone.log" "exit -1"

  echo "== 2b. a damaged archive with /f=: the missing archive's box, exit -1; an installer start (/r=): none"
  mkdir -p "$out/damaged"
  local size damaged
  size=$(stat -c %s "$skin")
  head -c $((size / 2)) "$skin" > "$out/damaged/Truncated.zip"
  # One byte of every entry's data flipped: the archive's table is whole,
  # what it holds is not.
  python3 - "$skin" "$out/damaged/Flipped.zip" <<'EOF'
import struct, sys, zipfile
data = bytearray(open(sys.argv[1], "rb").read())
with zipfile.ZipFile(sys.argv[1]) as archive:
    for info in archive.infolist():
        name_length, extra_length = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
        start = info.header_offset + 30 + name_length + extra_length
        if info.compress_size:
            data[start + info.compress_size // 2] ^= 0x10
open(sys.argv[2], "wb").write(data)
EOF
  for damaged in Truncated Flipped; do
    pc run --timeout 60000 -- "$panel" "/f=$(winpath "$out/damaged/$damaged.zip")" > "$out/damaged/$damaged.log"
    show_file "$out/damaged/$damaged.log"
    check "$damaged: the box" has_line "$out/damaged/$damaged.log" \
      'box "Nuv Labs" "The specified resource file is invalid.\n"'
    check "$damaged: only that box" test "$(boxes_of "$out/damaged/$damaged.log")" = 1
    check "$damaged: exit -1" has_line "$out/damaged/$damaged.log" "exit -1"
    pc run --timeout 60000 -- "$panel" "/f=$(winpath "$out/damaged/$damaged.zip")" \
      '/r={0.0.0.00000000}.{00000000-0000-0000-0000-0000000000a1}' > "$out/damaged/$damaged.installer.log"
    show_file "$out/damaged/$damaged.installer.log"
    check "$damaged, an installer start (/r=): no box" lacks_match "$out/damaged/$damaged.installer.log" '^box '
  done

  echo "== 3. a copy of the program alone, no arguments: no box, exit -1"
  pc run --timeout 60000 -- "$alone/NuvPanel.exe" > "$out/alone.log"
  show_file "$out/alone.log"
  check "no box" lacks_match "$out/alone.log" '^box '
  check "exit -1" has_line "$out/alone.log" "exit -1"

  echo "== 4. a skin of the unknown edition \"Aurel Phone\": two boxes captioned \"Phone Test\", exit -1"
  mkdir -p "$out/phone"
  make_skin "$out/phone/AurelSound.zip" "Application=Aurel Phone" --title "Phone Test"
  pc run --timeout 60000 -- "$panel" "/f=$(winpath "$out/phone/AurelSound.zip")" > "$out/phone.log"
  show_file "$out/phone.log"
  check "no selector knows it" has_line "$out/phone.log" \
    'box "Phone Test" "Unable to load an appropriate resource.  Please check the path/installation."'
  check "no panel" has_line "$out/phone.log" 'box "Phone Test" "The resource/skin for the application is invalid."'
  check "two boxes" test "$(boxes_of "$out/phone.log")" = 2
  check "exit -1" has_line "$out/phone.log" "exit -1"

  echo "== 5. shellrig with a DisablePanel skin: no box, exit -1"
  mkdir -p "$out/disabled"
  make_skin "$out/disabled/AurelSound.zip" "DisablePanel=true" "ASAVExclusion=false"
  NUV_TEST_PANEL_LOG=$(winpath "$out/disabled.panel.log") \
    pc run --timeout 60000 -- "$rig" "/f=$(winpath "$out/disabled/AurelSound.zip")" > "$out/disabled.log"
  show_file "$out/disabled.log"
  check "no box" lacks_match "$out/disabled.log" '^box '
  check "exit -1" has_line "$out/disabled.log" "exit -1"

  echo "== 6. no endpoint carries the APO (HOME without .asoundrc): the start waits as the agent"
  local bare=$out/bare-home
  mkdir -p "$bare"
  agent_windows() { pc --class NuvPanelAgent --timeout 1000 find | awk '$1 == "window" { print $2 }'; }
  HOME=$bare pc run --timeout 120000 -- "$panel" > "$out/agent.log" &
  local runner=$!
  has_agent_window() { [ -n "$(agent_windows)" ]; }
  check "an agent window appears" wait_for 60 has_agent_window
  sleep 3
  local first
  first=$(agent_windows)
  echo "agent window: ${first:-none}"
  check "alive after 3 s with one \"NuvPanelAgent\" window" test "$(wc -w <<<"$first")" = 1
  check "the start has not ended" lacks_match "$out/agent.log" '^exit '
  pc --class NuvPanelAgent close >/dev/null
  new_agent_window() { local now; now=$(agent_windows); [ -n "$now" ] && [ "$now" != "$first" ]; }
  check "close: a new agent window" wait_for 15 new_agent_window
  HOME=$bare pc run --timeout 60000 -- "$panel" > "$out/agent-second.log"
  show_file "$out/agent-second.log"
  check "a second start gives way: exit 1" has_line "$out/agent-second.log" "exit 1"
  pc --class NuvPanelAgent endsession >/dev/null
  pc --class NuvPanelAgent close >/dev/null
  wait "$runner"
  show_file "$out/agent.log"
  check "endsession + close: exit 1" has_line "$out/agent.log" "exit 1"
  check "no box" lacks_match "$out/agent.log" '^box '
}

run_display() {
  local class=NuvSkinAuSoundWindow
  local first_log=$out/first.panel.log
  ini_file() { find "$WINEPREFIX/drive_c/users" -name "Nuv Aurel Sound APO.ini" 2>/dev/null | head -n 1; }
  local ini
  ini=$(ini_file)
  # The position is saved again at the end: none may be left from before.
  [ -n "$ini" ] && sed -i '/^AppWindow_[XY]=/d' "$ini"

  echo "== 7. shellrig with the Sound skin; started again; again with /h"
  NUV_TEST_PANEL_LOG=$(winpath "$first_log") pc run --timeout 120000 -- "$rig" > "$out/first.log" &
  local runner=$!
  check "the test panel's window is up" pc --class "$class" --timeout 60000 wait
  pc --class "$class" find > "$out/first.find"
  show_file "$out/first.find"
  check "and shows" grep -q ' visible 1 ' "$out/first.find"
  # Minimised first (WM_SYSCOMMAND SC_MINIMIZE): the second start brings it
  # back, restored, not only shown.
  minimised() { pc --class "$class" find | grep -q ' rect -32000 '; }
  restored() { pc --class "$class" find | grep ' visible 1 ' | grep -vq ' rect -32000 '; }
  pc --class "$class" post 0x0112 0xF020 >/dev/null
  check "the first panel is minimised" wait_for 15 minimised
  NUV_TEST_PANEL_LOG=$(winpath "$out/second.panel.log") pc run --timeout 60000 -- "$rig" > "$out/second.log"
  show_file "$out/second.log"
  check "the second start exits 0" has_line "$out/second.log" "exit 0"
  check "the first panel was asked to show: show 1 0" wait_for 30 has_line "$first_log" "show 1 0"
  check "and is restored" wait_for 15 restored
  local shows
  shows=$(grep -c '^show ' "$first_log")
  NUV_TEST_PANEL_LOG=$(winpath "$out/hidden.panel.log") pc run --timeout 60000 -- "$rig" /h > "$out/hidden.log"
  show_file "$out/hidden.log"
  check "the hidden start exits 0" has_line "$out/hidden.log" "exit 0"
  sleep 1
  check "no show logged for it" test "$(grep -c '^show ' "$first_log")" = "$shows"

  echo "== 8. the shellrig panel ends on show 2 and saves its position"
  pc --class "$class" show 2 >/dev/null
  wait "$runner"
  show_file "$out/first.log"
  check "exit 0" has_line "$out/first.log" "exit 0"
  check "no box" lacks_match "$out/first.log" '^box '
  ini=$(ini_file)
  echo "preferences: ${ini:-none}"
  check "AppWindow_X in \"Nuv Aurel Sound APO.ini\"" bash -c "tr -d '\0\r' < '$ini' | grep -q '^AppWindow_X='"
  check "AppWindow_Y in \"Nuv Aurel Sound APO.ini\"" bash -c "tr -d '\0\r' < '$ini' | grep -q '^AppWindow_Y='"

  echo "== 9. exclusion: testpanel.exe as the Voice window gives way to shellrig's Sound panel"
  local voice_log=$out/voice.log voice attempt
  voice_gone() { local state; state=$(ps -o stat= -p "$voice" 2>/dev/null); [ -z "$state" ] || [ "${state:0:1}" = Z ]; }
  voice_window() { pc --class NuvSkinVoiceWindow --timeout 0 wait; }
  # The rig's panel only stands for the other edition here. A start of it that
  # ends before it has a window (seen once on a loaded machine: no log line,
  # the process gone) is shown with its standard error and made once more; a
  # crash prints "Unhandled ..." there, which fails the test all the same.
  for attempt in 1 2; do
    "$wine" "$testpanel" --skin "$(winpath "$skin")" --class NuvSkinVoiceWindow --log "$(winpath "$voice_log")" \
      </dev/null >/dev/null 2>"$out/testpanel.$attempt.stderr" &
    voice=$!
    local until=$((SECONDS + 60))
    until voice_window || voice_gone || [ $SECONDS -ge $until ]; do sleep 0.2; done
    voice_window && break
    echo "testpanel.exe has no window after its start $attempt ($(voice_gone && echo ended || echo running))"
    show_file "$out/testpanel.$attempt.stderr"
    voice_gone || break
  done
  check "the Voice window appears" voice_window
  NUV_TEST_PANEL_LOG=$(winpath "$out/exclusion.panel.log") pc run --timeout 120000 -- "$rig" > "$out/exclusion.log" &
  runner=$!
  check "shellrig's panel shows" pc --class "$class" --timeout 60000 wait
  # What the Voice panel had logged when the Sound panel showed.
  cp "$voice_log" "$out/voice-at-show.log" 2>/dev/null || : > "$out/voice-at-show.log"
  show_file "$out/voice-at-show.log"
  check "it logged close" has_line "$out/voice-at-show.log" "close"
  check "and had ended" grep -q '^exit ' "$out/voice-at-show.log"
  check "its process is gone" wait_for 10 voice_gone
  pc --class "$class" show 2 >/dev/null
  wait "$runner"
  check "shellrig exit 0" has_line "$out/exclusion.log" "exit 0"
  kill "$voice" 2>/dev/null

  run_watchdog_standby
}

# The watchdog's standby at start, over the real APO back end: the skins
# name a companion, a copy of panelctl, that runs only when the case starts
# it. Endpoint A (the current one) and Zyra HD's first-run record are put
# back afterwards.
companion_pid=
run_watchdog_standby() {
  local companion=$out/nuve2ecompanion.exe
  start_companion() { companion_start "$companion"; }
  stop_companion() { companion_stop; }
  local zyra_key='HKCU\Software\Nuv Labs\Nuv Zyra HD'
  local saved_a=$out/endpoint-a.reg saved_zyra=$out/zyra-first-run.reg
  save_key "$key_a" "$saved_a"
  reg export "$zyra_key" "$(winpath "$saved_zyra")" /y >/dev/null || rm -f "$saved_zyra"
  # Processing on before the start: only standby switches it off.
  reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
  local icons_before
  icons_before=$(pc tray | sed -n 's/^tray icons //p')

  echo "== 10. Zyra HD's first run in standby: its default setting with processing on waits for the companion"
  reg delete "$zyra_key" /v LastRunTime /f >/dev/null
  mkdir -p "$out/zyra"
  make_skin "$out/zyra/ZyraHD.zip" --from "$zyra" "Watchdog_0=nuve2ecompanion.exe" \
    --control Internal_Movie_Default "AURGLOB-Global Enable" 1
  pz() { pc --class NuvSkinZYRAHDWindow "$@"; }
  pz run --timeout 120000 -- "$panel" "/f=$(winpath "$out/zyra/ZyraHD.zip")" > "$out/zyra.log" &
  local runner=$!
  check "the Zyra HD window is up" pz --timeout 60000 wait
  check "A's Global Enable is 0 (,0 = 0x0)" wait_apo_value "$key_a" 0 0x0
  # The preset reaches the endpoint before the window exists: a 1 would be
  # there by now, and must not come later either.
  sleep 2
  check "and stays 0 while no companion runs" apo_value_is "$key_a" 0 0x0
  start_companion
  check "the companion comes: the preset's 1 (,0 = 0x1)" wait_apo_value "$key_a" 0 0x1 15
  stop_companion
  pz show 2 >/dev/null
  wait "$runner"
  show_file "$out/zyra.log"
  check "exit 0" has_line "$out/zyra.log" "exit 0"
  reg delete "$zyra_key" /v LastRunTime /f >/dev/null
  [ -s "$saved_zyra" ] && reg import "$(winpath "$saved_zyra")" >/dev/null

  echo "== 11. a hidden Sound start in standby: TaskbarCreated shows no icon, the companion brings it"
  mkdir -p "$out/hidden-standby"
  make_skin "$out/hidden-standby/AurelSound.zip" "Watchdog_0=nuve2ecompanion.exe" "ASAVExclusion=false"
  pc run --timeout 120000 -- "$panel" /h "/f=$(winpath "$out/hidden-standby/AurelSound.zip")" \
    > "$out/hidden-standby.log" &
  runner=$!
  pcs() { pc --class "$class" "$@"; }
  check "the Sound window is up" pcs --timeout 60000 wait
  check "hidden" visible_is pcs 0
  check "no tray icon ($icons_before before)" tray_is pc "$icons_before"
  pcs post TaskbarCreated >/dev/null
  # An icon that must not come would reach Wine's tray in its own time.
  sleep 2
  check "TaskbarCreated adds none" tray_is pc "$icons_before"
  start_companion
  check "the companion comes: one icon" wait_tray pc $((icons_before + 1))
  check "and the window" wait_visible pcs 1
  stop_companion
  pcs show 2 >/dev/null
  wait "$runner"
  show_file "$out/hidden-standby.log"
  check "exit 0" has_line "$out/hidden-standby.log" "exit 0"
  restore_key "$key_a" "$saved_a"
}

cleanup() {
  # A panel left by a failed display case (they run alone; the headless
  # prefix holds other tests' Sound windows).
  [ "$part" = display ] && pc --class NuvSkinAuSoundWindow --timeout 1000 show 2 >/dev/null 2>&1
  companion_stop
  e2e_leave_rig
}
trap cleanup EXIT

case $part in
  windowless) run_windowless ;;
  display) run_display ;;
esac
finish_checks "panel_start_e2e ($part)" "output in $out"
