#!/usr/bin/env bash
# End to end: the Sound panel of NuvPanel.exe over the real APO back end
# while another program floods it, and the user still gets through. Two
# floods, each against a panel of its own: apoback.exe writing endpoint A's
# settings key as fast as it can, and two threads of apoback.exe choosing A,
# the current device, by copied data 949 one after another. During each, a
# click on Power through the input queue (as the mouse gives it, taken after
# every posted message) must switch processing, and the show-window
# message's quit must end the panel, both while the flood still runs. Run by
# ctest (label "display", alone) inside the rig's X11 prefix with the audio
# fixture, or by hand:
#
#   bash panels/tests/sound_flood_e2e.sh [--panel EXE] [--ctl EXE] [--apoback EXE]
#        [--out DIR] [--wine WINE64] [--threads N]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix.
# Endpoint A's key and the panel's preferences file are put back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
apoback=$tree/apo/tools/apoback.exe
out=$tree/panels/flood-e2e
wine=/usr/lib/wine/wine64
threads=2
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl apoback out wine threads -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin=$(dirname "$panel")/AurelSound.zip
class=NuvSkinAuSoundWindow
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
# A flood outlives every check below; it is ended once they are done.
flood_seconds=120
flood_pid=

mkdir -p "$out"
: > "$out/panelctl.stderr"
: > "$out/apoback.stderr"
rm -f "$out"/*.reg "$out"/*.ini "$out"/*.log "$out"/flood-*.txt
save_key "$key_a" "$out/endpoint-a.reg"
[ -s "$out/endpoint-a.reg" ] || key_a_made=1
sound_ini_leave_out_standby "$out/saved.ini"
stop_flood() {
  [ -n "$flood_pid" ] && kill "$flood_pid" 2>/dev/null && wait "$flood_pid" 2>/dev/null
  flood_pid=
}
cleanup() {
  stop_flood
  pc --timeout 1000 show 2 >/dev/null 2>&1
  restore_key "$key_a" "$out/endpoint-a.reg"
  [ -n "${key_a_made:-}" ] && reg delete "$key_a" /f >/dev/null
  reg delete "$key_a" /v Flood /f >/dev/null 2>&1
  sound_ini_put_back "$out/saved.ini"
  e2e_leave_rig
}
trap cleanup EXIT

flooding() { [ -n "$flood_pid" ] && kill -0 "$flood_pid" 2>/dev/null; }
panel_gone() { ! kill -0 "$runner" 2>/dev/null; }
enable_of_a() { value_of "$key_a" "$apo,0"; }

# flood_round NAME FLOOD-ARGS...: a panel of its own, the flood started,
# then the click and the quit while it runs.
flood_round() {
  local name=$1 before after
  shift
  echo "== $name: the panel starts, A current and processing on"
  reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
  start_panel pc "$out/$name-run.log" 300000 "$panel"
  check "$name: A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1 10

  echo "== $name: the flood starts"
  "$wine" "$apoback" flood "$@" </dev/null >"$out/flood-$name.txt" 2>>"$out/apoback.stderr" &
  flood_pid=$!
  check "$name: flooding" wait_lines -F flooding 1 30 "$out/flood-$name.txt"
  # Long enough for a backlog to build up where one would.
  sleep 2

  echo "== $name: Power clicked through the input queue"
  before=$(enable_of_a)
  pc click "Power Button" --skin "$skin" --input >/dev/null
  check "$name: the click switched processing off within 10 s" wait_apo_value "$key_a" 0 0x0 10
  after=$(enable_of_a)
  check "$name: ... while the flood still ran (,0 $before -> $after)" flooding

  echo "== $name: the show-window message's quit"
  pc show 2 >/dev/null
  check "$name: the panel ended within 10 s" wait_for 10 panel_gone
  check "$name: ... while the flood still ran" flooding
  stop_flood
  wait "$runner"
  check "$name: the panel ended with 0" has_line "$out/$name-run.log" "exit 0"
  echo "--- $name: apoback"; cat "$out/flood-$name.txt"
}

flood_round writes write "$guid_a" "$flood_seconds"
flood_round choices select "$guid_a" "$flood_seconds" "$threads"
# ---- Posted floods of the messages that ask for work --------------------------
# Another program posts, as fast as the queue takes them for some seconds, a
# message any program can post and that asks the panel for work: the panel's
# re-apply (each would write every setting to A), Explorer's "TaskbarCreated"
# (each would add the tray icon again, a call into the tray) and, to the back
# ends' hidden windows, the settings notice (each would read A's key). Posted
# messages are taken before input, so nothing is clicked while it posts; once
# it ends, a click on Power through the input queue must switch processing
# within seconds, and the quit must end the panel within seconds after it,
# each panel of its own.
post_seconds=3
post_round() {
  local name=$1 target=$2
  shift 2
  echo "== posted $name: the panel starts, A current and processing on"
  reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
  start_panel pc "$out/posted-$name-run.log" 300000 "$panel"
  check "posted $name: A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1 10

  echo "== posted $name: posts to each $target window for $post_seconds s"
  e2e_run "$out/panelctl.stderr" "$ctl" --class "$target" post "$@" --for "$post_seconds" \
    >"$out/flood-posted-$name.txt"
  check "posted $name: the flood was posted" grep -q '^posted [1-9]' "$out/flood-posted-$name.txt"

  echo "== posted $name: Power clicked through the input queue"
  pc click "Power Button" --skin "$skin" --input >/dev/null
  check "posted $name: the click switched processing off within 10 s" wait_apo_value "$key_a" 0 0x0 10

  echo "== posted $name: the show-window message's quit"
  pc show 2 >/dev/null
  check "posted $name: the panel ended within 10 s" wait_for 10 panel_gone
  wait "$runner"
  check "posted $name: the panel ended with 0" has_line "$out/posted-$name-run.log" "exit 0"
  echo "--- posted $name: panelctl"; cat "$out/flood-posted-$name.txt"
}

post_round re-apply "$class" 1125
post_round TaskbarCreated "$class" TaskbarCreated
post_round settings-notice NuvAPOAudioSystemClass 1048 5

finish_checks sound_flood_e2e "output in $out"
