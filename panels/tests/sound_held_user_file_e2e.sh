#!/usr/bin/env bash
# End to end: the Sound panel of NuvPanel.exe over the real APO back end, its
# user presets file of endpoint A held open without sharing by another
# program (panelctl.exe's "hold", as a scanner or a backup program holds a
# file), over six starts; what the user chose last always wins:
#   1. the file held from a Steadvol click to the way out: the change waits
#      beside it (".unsaved", Steadvol 0) and the file keeps its 1;
#   2. the waiting changes held while the panel starts: the user clicks
#      Steadvol twice (0, then 1); no new version of the file outranks them,
#      the clicks wait in the next side file (".unsaved2"), and the way out,
#      the hold over, folds them all into the file, which holds 1;
#   3. a plain start and one unrelated click (a slider): the file still holds
#      Steadvol 1, with the slider's value, and nothing waits beside it;
#   4.-6. two holds in a row, a control of its own changed in each: a Steadvol
#      click saved, then the file held and Definition set to 50 (it waits
#      beside the file); the waiting changes held at the next load, one
#      Steadvol click (it waits in ".unsaved2"), the hold ended before the way
#      out; after a third, plain start the file holds both.
# Run by ctest (label "display", alone) inside the rig's X11 prefix with the
# audio fixture, or by hand:
#
#   bash panels/tests/sound_held_user_file_e2e.sh [--panel EXE] [--ctl EXE] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix. The key
# of A and the user presets file of A (with what waits beside it) are put
# back at the end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
out=$tree/panels/held-user-file-e2e
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

skin=$(dirname "$panel")/AurelSound.zip
class=NuvSkinAuSoundWindow
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
# The panel's folder of preferences, once a panel made it, and A's user
# presets file there (changes that could not be saved wait beside it).
prefs_folder() { find "$WINEPREFIX/drive_c/users" -type d -path '*/AppData/Local/Nuv Labs/Nuv Aurel Sound' 2>/dev/null | head -n 1; }
prefs_made() { [ -n "$(prefs_folder)" ]; }
user_name="AurelSound_User$guid_a.xml"
# control_values FILE NAME: the values the file holds for that control, in
# its order, on one line ("1", "0 1"), nothing without the file.
control_values() {
  tr -d '\r' 2>/dev/null <"$1" | sed -n "s|.*<control name=\"$2\">\([^<]*\)</control>.*|\1|p" | paste -s -d ' '
}
steadvol_is() { [ "$(control_values "$1" "LVW-Process Enable")" = "$2" ]; } # <file> <values>
definition_is() { [ "$(control_values "$1" "ZYRAHD-Definition Level")" = "$2" ]; } # <file> <values>
# hold_start FILE: another program holds the file open without sharing,
# checked to hold it within 30 s; then hold_stop, which the exit trap calls
# too, and waits until no program holds it (a "hold FILE 0" of its own).
hold_start() {
  "$wine" "$ctl" hold "$(winpath "$1")" 600 </dev/null >"$out/hold.log" 2>&1 &
  holder=$!
  check "another program holds $(basename "$1")" wait_for 30 grep -q -F holding "$out/hold.log"
}
hold_stop() {
  [ -n "${holder:-}" ] || return 0
  kill "$holder" 2>/dev/null && wait "$holder" 2>/dev/null
  holder=
  wait_for 10 "$wine" "$ctl" hold "$(winpath "$1")" 0 </dev/null >/dev/null 2>&1 ||
    echo "note: $(basename "$1") is still held"
}
# open_drawer: the Advanced button clicked, and the drawer's content waited
# into view (the shots differ below the spawn point) and done moving.
open_drawer() {
  local closed=$out/closed.png opened=$out/open.png sx sy dw dh
  settled_shot pc 10 "$closed"
  check "click \"Advanced Button\"" pc click "Advanced Button" --skin "$(winpath "$skin")"
  read -r sx sy _ < <(item_rect "$skin" "Advanced Spawn Point")
  read -r dw dh < <(pc advanced | awk '{ print $7, $8 }')
  check "the drawer opens" shot_until pc 20 "$opened" shots_differ "$closed" "$opened" "$sx" "$sy" "$dw" "$dh"
  settled_shot pc 10 "$opened"
}
# What the file and its side files hold, for the log.
show_files() {
  local side
  echo "the file: Steadvol $(control_values "$user_file" "LVW-Process Enable")," \
    "Definition $(control_values "$user_file" "ZYRAHD-Definition Level")"
  for side in "$user_file".unsaved*; do
    [ -e "$side" ] && echo "beside it, $(basename "$side"): Steadvol $(control_values "$side" "LVW-Process Enable")," \
      "Definition $(control_values "$side" "ZYRAHD-Definition Level")"
  done
}
no_side_files() { ! ls "$user_file".unsaved* >/dev/null 2>&1; }
drawer_click() { check "click \"$1\"" pc click --advanced "$1" --skin "$(winpath "$skin")"; }
# first_click ITEM WHAT COMMAND...: the first click on an item of a drawer
# just opened, until the command tells its save landed (10 s each, three
# clicks at most): a loaded machine may stop drawing for a moment while the
# drawer still slides, so that the shot before it looks settled and the click
# finds the item elsewhere. The later clicks of the start go to a drawer at
# rest, one each.
first_click() {
  local item=$1 what=$2 try
  shift 2
  for try in 1 2 3; do
    pc click --advanced "$item" --skin "$(winpath "$skin")" >/dev/null
    if wait_for 10 "$@"; then
      pass "$what"
      [ "$try" = 1 ] || echo "note: \"$item\" took $try clicks"
      return 0
    fi
  done
  fail "$what"
}

mkdir -p "$out/saved"
: > "$out/panelctl.stderr"
rm -f "$out"/*.reg "$out"/*.png "$out"/*.log "$out/saved"/*
save_key "$key_a" "$out/endpoint-a.reg"
# A fresh prefix has no key for an endpoint until a panel first takes it.
[ -s "$out/endpoint-a.reg" ] || key_a_made=1
# A's file and what waits beside it, as an earlier run left them: kept in
# saved/, and none there for this run.
folder=$(prefs_folder)
if [ -n "$folder" ]; then
  for file in "$folder/$user_name" "$folder/$user_name".unsaved*; do
    [ -e "$file" ] && mv -f "$file" "$out/saved/"
  done
fi
cleanup() {
  pc --timeout 1000 show 2 >/dev/null 2>&1
  [ -n "${user_file:-}" ] && hold_stop "$user_file"
  restore_key "$key_a" "$out/endpoint-a.reg"
  [ -n "${key_a_made:-}" ] && reg delete "$key_a" /f >/dev/null
  folder=$(prefs_folder)
  if [ -n "$folder" ]; then
    rm -f "$folder/$user_name" "$folder/$user_name".unsaved*
    for file in "$out/saved"/*; do
      [ -e "$file" ] && cp -f "$file" "$folder/"
    done
  fi
  e2e_leave_rig
}
trap cleanup EXIT

# A: External speakers and Music, processing on: its Steadvol is the
# External_Music_User preset's, off until the user turns it on.
reg add "$key_a" /v "$apo,9" /t REG_DWORD /d 3 /f >/dev/null
reg add "$key_a" /v "$apo,2" /t REG_DWORD /d 1 /f >/dev/null
reg add "$key_a" /v "$apo,0" /t REG_DWORD /d 1 /f >/dev/null

echo "== 1. first start: Steadvol on is saved"
start_panel pc "$out/run1.log" 120000 "$panel"
open_drawer
check "the panel's folder of preferences is there" wait_for 10 prefs_made
user_file=$(prefs_folder)/$user_name
unsaved=$user_file.unsaved
unsaved2=$user_file.unsaved2
first_click "Steadvol Button" "A's user file is written with Steadvol 1" steadvol_is "$user_file" 1

echo "== 1b. the file held: Steadvol off, and the way out"
hold_start "$user_file"
drawer_click "Steadvol Button"
end_panel pc "$out/run1.log" show 2
show_files
check "the change waits beside the file, Steadvol 0" steadvol_is "$unsaved" 0
check "the file keeps Steadvol 1" steadvol_is "$user_file" 1
hold_stop "$user_file"

echo "== 2. the waiting changes held while the panel starts; Steadvol off, then on"
hold_start "$unsaved"
start_panel pc "$out/run2.log" 120000 "$panel"
open_drawer
first_click "Steadvol Button" "Steadvol 0 waits in the next side file" steadvol_is "$unsaved2" 0
drawer_click "Steadvol Button"
check "Steadvol 1 waits in the next side file" wait_for 10 steadvol_is "$unsaved2" 1
check "the file is not saved over what it cannot read" steadvol_is "$user_file" 1
hold_stop "$unsaved"
end_panel pc "$out/run2.log" show 2
show_files
check "the file holds Steadvol 1 after the way out" steadvol_is "$user_file" 1

echo "== 3. a plain start and one unrelated click"
check "the file's Definition is not yet 50" test "$(control_values "$user_file" "ZYRAHD-Definition Level")" != 50
start_panel pc "$out/run3.log" 120000 "$panel"
open_drawer
# The slider's middle: Definition 50.
first_click "ZYRAHD Definition Level Slider" "the file is saved with Definition 50" definition_is "$user_file" 50
show_files
check "the file still holds the user's last Steadvol, 1" steadvol_is "$user_file" 1
check "nothing waits beside the file" wait_for 10 no_side_files
end_panel pc "$out/run3.log" show 2
show_files
check "the file holds Steadvol 1 after the way out" steadvol_is "$user_file" 1
check "and nothing waits beside it" no_side_files

echo "== 4. Steadvol off is saved; the file held: Definition 50, and the way out"
# As an earlier run left the file: Definition 60, so that the slider's 50 is
# a change.
sed -i 's|<control name="ZYRAHD-Definition Level">50</control>|<control name="ZYRAHD-Definition Level">60</control>|' \
  "$user_file"
check "the file holds Definition 60" definition_is "$user_file" 60
start_panel pc "$out/run4.log" 120000 "$panel"
open_drawer
first_click "Steadvol Button" "the file is saved with Steadvol 0" steadvol_is "$user_file" 0
hold_start "$user_file"
drawer_click "ZYRAHD Definition Level Slider"
end_panel pc "$out/run4.log" show 2
show_files
check "Definition 50 waits beside the file" definition_is "$unsaved" 50
check "the file keeps Definition 60 and Steadvol 0" eval 'definition_is "$user_file" 60 && steadvol_is "$user_file" 0'
hold_stop "$user_file"

echo "== 5. the waiting changes held at the load: Steadvol on; the hold ends; the way out"
hold_start "$unsaved"
start_panel pc "$out/run5.log" 120000 "$panel"
open_drawer
first_click "Steadvol Button" "Steadvol 1 waits in the next side file" steadvol_is "$unsaved2" 1
hold_stop "$unsaved"
end_panel pc "$out/run5.log" show 2
show_files

echo "== 6. a plain start"
start_panel pc "$out/run6.log" 120000 "$panel"
open_drawer
end_panel pc "$out/run6.log" show 2
show_files
check "the file holds Definition 50 from the first hold" definition_is "$user_file" 50
check "and Steadvol 1 from the second" steadvol_is "$user_file" 1
check "and nothing waits beside it" no_side_files
finish_checks sound_held_user_file_e2e "output in $out"
