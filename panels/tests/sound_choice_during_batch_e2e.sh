#!/usr/bin/env bash
# End to end: the Sound panel of NuvPanel.exe over the real APO back end,
# driven from outside: while panelctl.exe clicks Power, apoback.exe chooses
# endpoint B. The click's batch updates the tray icon, which waits on
# Explorer, and the back end's window takes the choice (copied data 949)
# during that wait: B must still get the technology its own speaker and
# content call for, in every round. Run by ctest (label "display", alone)
# inside the rig's X11 prefix with the audio fixture, or by hand:
#
#   bash panels/tests/sound_choice_during_batch_e2e.sh [--panel EXE] [--ctl EXE] [--apoback EXE]
#        [--out DIR] [--wine WINE64] [--rounds N] [--clicks N]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. The
# endpoint keys of A and B and the panel's preferences file are put back at
# the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
apoback=$tree/apo/tools/apoback.exe
out=$tree/panels/choice-during-batch-e2e
wine=/usr/lib/wine/wine64
rounds=8
clicks=300
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl apoback out wine rounds clicks -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin=$(dirname "$panel")/AurelSound.zip
class=NuvSkinAuSoundWindow
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
back() { e2e_run "$out/apoback.stderr" "$apoback" "$@"; }

mkdir -p "$out"
: > "$out/panelctl.stderr"
: > "$out/apoback.stderr"
rm -f "$out"/*.reg "$out"/*.ini "$out/run.log" "$out/select.txt" "$out/clicks.txt"
save_key "$key_a" "$out/endpoint-a.reg"
save_key "$key_b" "$out/endpoint-b.reg"
[ -s "$out/endpoint-a.reg" ] || key_a_made=1
[ -s "$out/endpoint-b.reg" ] || key_b_made=1
sound_ini_leave_out_standby "$out/saved.ini"
cleanup() {
  pc --timeout 1000 show 2 >/dev/null 2>&1
  restore_key "$key_a" "$out/endpoint-a.reg"
  restore_key "$key_b" "$out/endpoint-b.reg"
  [ -n "${key_a_made:-}" ] && reg delete "$key_a" /f >/dev/null
  [ -n "${key_b_made:-}" ] && reg delete "$key_b" /f >/dev/null
  sound_ini_put_back "$out/saved.ini"
  e2e_leave_rig
}
trap cleanup EXIT

# A: External speakers and Music; B: Headphones and Movie, whose technology
# is RDHP (,1 = 0xb).
reg add "$key_a" /v "$apo,9" /t REG_DWORD /d 3 /f >/dev/null
reg add "$key_a" /v "$apo,2" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_b" /v "$apo,9" /t REG_DWORD /d 2 /f >/dev/null
reg add "$key_b" /v "$apo,2" /t REG_DWORD /d 2 /f >/dev/null

echo "== 1. the panel starts over the APO back end, A current"
start_panel pc "$out/run.log" 300000 "$panel"
back select "$guid_a" >"$out/select.txt"
settled_shot pc 10 "$out/a.png"

echo "== 2. $rounds rounds: B chosen while Power is clicked"
missed=0
for round in $(seq "$rounds"); do
  # A's technology comes back when the panel has taken A (the choice, or
  # the outside write while A is current): until then B may still be current.
  reg delete "$key_a" /v "$apo,1" /f >/dev/null 2>&1
  back select "$guid_a" >>"$out/select.txt"
  wait_for 10 has_apo_value "$key_a" 1 || echo "note: round $round: A's technology did not come back"
  # B's technology gone while A is current: only the panel's settings for
  # B bring it back.
  reg delete "$key_b" /v "$apo,1" /f >/dev/null
  # A burst of clicks, which the panel takes one batch after another, each
  # with the tray icon's update; B is chosen while they go through.
  pc click "Power Button" --skin "$skin" --times "$clicks" >>"$out/clicks.txt"
  back select "$guid_b" >>"$out/select.txt"
  if wait_apo_value "$key_b" 1 0xb 5; then
    echo "round $round: B has RDHP"
  else
    echo "round $round: B was left without its technology (,1 = $(value_of "$key_b" "$apo,1"))"
    missed=$((missed + 1))
  fi
done
check "every choice of B gave it its technology ($missed of $rounds missed)" test "$missed" = 0
check "the panel took the clicks" pc --timeout 5000 wait

echo "== 3. show 2 ends the panel with 0"
end_panel pc "$out/run.log" show 2
finish_checks sound_choice_during_batch_e2e "output in $out"
