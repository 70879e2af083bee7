#!/usr/bin/env bash
# End to end: the Sound panel of NuvPanel.exe over the real APO back end
# while another program floods it, and the user still gets through. Floods,
# each against a panel of its own: apoback.exe writing endpoint A's settings
# key as fast as it can; two threads of apoback.exe choosing A, the current
# device, by copied data 949 one after another; twice as many choosing an
# endpoint nobody lists, or A and B in turn. During each, a
# click on Power through the input queue (as the mouse gives it, taken after
# every posted message) must switch processing, and the show-window
# message's quit must end the panel, both while the flood still runs. Last,
# A's key is deleted and made again under a panel, which must take up an
# outside write to the new key and write there. Then panelctl.exe posts, for
# some seconds, the messages any program can post that ask for work (the
# re-apply, "TaskbarCreated", the back end's settings notice): a click and
# the quit must land within seconds after each; and after a second of pairs
# of the re-apply and a forged timer of its spacing, a click within two. Run by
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
  restore_key "$key_b" "$out/endpoint-b.reg"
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

# ---- Choices of another device, or of none ----------------------------------
# Copied data choosing A and B in turn, or naming an endpoint nobody lists:
# each is answered from the endpoints the panel knows, and only the latest
# choice waits for the panel's turn, so the click and the quit come first.
# With A and B in turn the click lands on whichever is current then: the
# other keeps its 1.
unknown_guid='{DDDDDDDD-0000-0000-0000-00000000000D}'
choice_threads=$((threads * 2))
flood_round unknown select "$unknown_guid" "$flood_seconds" "$choice_threads"

save_key "$key_b" "$out/endpoint-b.reg"
a_or_b_off() { apo_value_is "$key_a" 0 0x0 || apo_value_is "$key_b" 0 0x0; }
echo "== alternating: the panel starts, A current and processing on, B on too"
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_b" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
start_panel pc "$out/alternating-run.log" 300000 "$panel"
check "alternating: A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1 10
echo "== alternating: the flood starts"
"$wine" "$apoback" flood select "$guid_a,$guid_b" "$flood_seconds" "$choice_threads" </dev/null \
  >"$out/flood-alternating.txt" 2>>"$out/apoback.stderr" &
flood_pid=$!
check "alternating: flooding" wait_lines -F flooding 1 30 "$out/flood-alternating.txt"
sleep 2
echo "== alternating: Power clicked through the input queue"
pc click "Power Button" --skin "$skin" --input >/dev/null
check "alternating: the click switched A or B off within 10 s" wait_for 10 a_or_b_off
check "alternating: ... while the flood still ran" flooding
echo "== alternating: the show-window message's quit"
pc show 2 >/dev/null
check "alternating: the panel ended within 10 s" wait_for 10 panel_gone
check "alternating: ... while the flood still ran" flooding
stop_flood
wait "$runner"
check "alternating: the panel ended with 0" has_line "$out/alternating-run.log" "exit 0"
echo "--- alternating: apoback"; cat "$out/flood-alternating.txt"
restore_key "$key_b" "$out/endpoint-b.reg"

# ---- An endpoint key deleted and made again ---------------------------------
# As a driver update re-makes an endpoint's keys: A's key exported, deleted
# and imported again under the running panel, then A's enable written from
# outside. The panel takes that write (its click then switches processing
# on again), and its clicks land in the new key.
echo "== re-made key: the panel starts, A current and processing on"
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
start_panel pc "$out/remade-run.log" 300000 "$panel"
check "re-made key: A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1 10
save_key "$key_a" "$out/endpoint-a-remade.reg"
reg delete "$key_a" /f >/dev/null
check "re-made key: A's key is gone" test -z "$(enable_of_a)"
reg import "$(winpath "$out/endpoint-a-remade.reg")" >/dev/null
check "re-made key: A's key is back, processing on" wait_apo_value "$key_a" 0 0x1 10
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 0 /f >/dev/null
# Taken up when the panel asks for the opposite of what was written.
pc click "Power Button" --skin "$skin" --input >/dev/null
check "re-made key: the click after the outside 0 switched A on within 10 s" wait_apo_value "$key_a" 0 0x1 10
pc click "Power Button" --skin "$skin" --input >/dev/null
check "re-made key: the next click switched A off within 10 s" wait_apo_value "$key_a" 0 0x0 10
pc show 2 >/dev/null
check "re-made key: the panel ended within 10 s" wait_for 10 panel_gone
wait "$runner"
check "re-made key: the panel ended with 0" has_line "$out/remade-run.log" "exit 0"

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

# A WM_TIMER is an ordinary posted message: pairs of the re-apply and a timer
# of the panel's spaced re-apply (3002), for one second, must not stand in
# for the spacing, and a click after them lands within two seconds.
echo "== posted re-apply and timer pairs: the panel starts, A current and processing on"
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null
start_panel pc "$out/posted-pairs-run.log" 300000 "$panel"
check "posted pairs: A's Global Enable is 1" wait_apo_value "$key_a" 0 0x1 10
e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" post 1125 --pair 275 3002 --for 1 \
  >"$out/flood-posted-pairs.txt"
check "posted pairs: the flood was posted" grep -q '^posted [1-9]' "$out/flood-posted-pairs.txt"
pc click "Power Button" --skin "$skin" --input >/dev/null
check "posted pairs: the click switched processing off within 2 s" wait_apo_value "$key_a" 0 0x0 2
pc show 2 >/dev/null
check "posted pairs: the panel ended within 10 s" wait_for 10 panel_gone
wait "$runner"
check "posted pairs: the panel ended with 0" has_line "$out/posted-pairs-run.log" "exit 0"
echo "--- posted pairs: panelctl"; cat "$out/flood-posted-pairs.txt"
post_round TaskbarCreated "$class" TaskbarCreated
post_round settings-notice NuvAPOAudioSystemClass 1048 5

finish_checks sound_flood_e2e "output in $out"
