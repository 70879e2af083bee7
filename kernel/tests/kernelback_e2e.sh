#!/usr/bin/env bash
# End to end, over the standard scene unless a case writes its own:
# - "kernelback.exe watch --requests", asked from another process by
#   "kernelback.exe select" to serve device 1 and then an unlisted path. The
#   first prints "answer 1", one "set device path" line and one
#   "event 4 1 <path>"; the second "answer 0" and no new event.
# - "kernelback.exe activate": the real device activation over the scene's
#   media, on the later, the missing-driver and the pre-Vista paths.
# - "kernelback.exe dialog": the device selection dialog played by actions,
#   with the sample skin's texts and a preferences file of its own.
# Run by ctest inside the rig's null-driver prefix, or by hand (without a
# prefix it starts the rig's headless one):
#
#   bash kernel/tests/kernelback_e2e.sh [--kernelback EXE] [--skin ARCHIVE] [--wine WINE64] [--out DIR]
#
# select finds the back end by its window class, so nothing else may run a
# kernel back end meanwhile.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
kernelback=$root/build/x86_64/kernel/tools/kernelback.exe
skin=$root/build/skins/AurelSound.zip
out=$root/build/x86_64/kernel/kernelback-e2e
wine=/usr/lib/wine/wine64
source "$root/tests/rig/e2e-checks.sh"
e2e_options kernelback skin out wine -- "$@"
e2e_enter_rig null "${BASH_SOURCE[0]}"
trap e2e_leave_rig EXIT
mkdir -p "$out"

usb='\\?\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\global'

log=$out/watch.log
"$wine" "$kernelback" watch --requests --seconds 90 </dev/null >"$log" 2>&1 &
pid=$!
if wait_lines -F 'watching' 1 60 "$log"; then
  "$wine" "$kernelback" select "$usb" </dev/null >"$out/select1.log" 2>&1 || fail "select device 1: $(cat "$out/select1.log")"
  grep -qx 'answer 1' "$out/select1.log" || fail "select device 1 answered $(cat "$out/select1.log")"
  wait_lines -F "event 4 1 $usb" 1 20 "$log" || fail "no event 4 for device 1"
  "$wine" "$kernelback" select '\\?\nothing#{0}\here' </dev/null >"$out/select2.log" 2>&1 &&
    fail "an unlisted path was selected"
  grep -qx 'answer 0' "$out/select2.log" || fail "unlisted path answered $(cat "$out/select2.log")"
  # The answer comes once the back end has handled the request; an event
  # from it would be printed at the watcher's next turn, and no line tells
  # none comes: a pause for what must not come.
  sleep 2
else
  fail "the back end did not start"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$(count_lines -F "set device path \"$usb\"" "$log")" = 1 ] || fail "$(count_lines -F "set device path" "$log") device path sets"
[ "$(count_lines -F 'event 4 ' "$log")" = 1 ] || fail "$(count_lines -F 'event 4 ' "$log") events 4 for one selection"
echo "--- kernelback watch --requests"; cat "$log"

# ---- activate and dialog: whole outputs compared line by line -------------
speaker='\\?\HDAUDIO#FUNC_01&VEN_0F0F&DEV_0001#4&2A7E&0&0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\speaker'
driver_endpoint='{0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000004}'
speaker_endpoint='{0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000001}'
usb_endpoint='{0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000002}'

# <name> <wanted exit status> <wanted output file> <kernelback arguments...>
expect() {
  local name=$1 rc=$2 wanted=$3 got=$out/$1.out status_got
  shift 3
  "$wine" "$kernelback" "$@" </dev/null >"$got" 2>"$out/$name.err"
  status_got=$?
  [ "$status_got" = "$rc" ] || fail "$name: exit status $status_got, wanted $rc: $(cat "$out/$name.err")"
  if ! diff -u "$wanted" "$got" >"$out/$name.diff"; then
    fail "$name printed other lines:"
    cat "$out/$name.diff" >&2
  fi
}

# The media of choosing device 0 (speaker) or 1 (usb) on the later path: the
# playback test on the driver's waveOut 1, its endpoint made the default, the
# chosen endpoint unmuted and raised to the floor.
selection() { # <endpoint> <volume line>
  printf '%s\n' "waveout open 1 2 44100 16" "waveout write 1 2048" \
    "default endpoint $driver_endpoint role 0 slot 13" "endpoint $1 mute 0" "endpoint $1 volume $2"
}

{ selection "$speaker_endpoint" 0.80; printf '%s\n' "test-failed 0" "current $speaker"; } >"$out/activate0.want"
expect activate0 0 "$out/activate0.want" activate --index 0
{ selection "$usb_endpoint" 0.90; printf '%s\n' "test-failed 0" "current $usb"; } >"$out/activate1.want"
expect activate1 0 "$out/activate1.want" activate --index 1
: >"$out/empty.want"
expect activate-no-device 1 "$out/empty.want" activate --index 2
expect activate-no-index 2 "$out/empty.want" activate

# A scene whose driver has no waveOut device: five attempts, each followed by
# a second's pause on the simulated clock, and nothing of Windows switched.
# The same devices with version 0: the pre-Vista path, the driver's waveOut
# number made the preferred one and the mixer named like the device raised.
scene_devices() {
  cat <<'SCENE'
device \\?\HDAUDIO#FUNC_01&VEN_0F0F&DEV_0001#4&2A7E&0&0001#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\speaker
friendly Speakers (HD Audio)
pin in sink pcm
device \\?\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\global
description USB Audio Device
pin in sink pcm:88
dsound \\?\hdaudio#func_01&ven_0f0f&dev_0001#4&2a7e&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\speaker Speakers (HD Audio)
dsound \\?\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\global USB Audio Device
device \\?\ROOT#MEDIA#0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\wave
friendly Aurel Sound
pin in sink pcm
product {63BC331B-0DC7-441F-8590-2EA9319629B3}
endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000004} 1.00 0 {2}.\\?\root#media#0000#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\wave
endpoint {0.0.0.00000000}.{5E0A0000-0000-4000-8000-000000000001} 0.50 1 {2}.\\?\hdaudio#func_01&ven_0f0f&dev_0001#4&2a7e&0&0001#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\speaker
mixer 0x1000 1 Speakers (HD Audio)
SCENE
}
{ scene_devices; echo 'waveout -'; } >"$out/no-driver-waveout.scene"
{ printf 'pause 1000\n%.0s' 1 2 3 4 5; printf '%s\n' "test-failed 1" "current $speaker"; } >"$out/activate-no-waveout.want"
expect activate-no-waveout 0 "$out/activate-no-waveout.want" activate --scene "$out/no-driver-waveout.scene" --index 0
{ scene_devices; printf '%s\n' 'waveout -' 'waveout {63BC331B-0DC7-441F-8590-2EA9319629B3}' 'version 0'; } \
  >"$out/legacy.scene"
printf '%s\n' "waveout open 1 2 44100 16" "waveout write 1 2048" "waveout preferred 1" \
  "mixer Speakers (HD Audio) volume 0x7FFF" "mixer Speakers (HD Audio) mute 0" "test-failed 0" "current $speaker" \
  >"$out/activate-legacy.want"
expect activate-legacy 0 "$out/activate-legacy.want" activate --scene "$out/legacy.scene" --index 0

# The dialog as it shows with the sample skin: both devices, the served one
# (the first, as the driver serves none) picked, Test usable.
shown() {
  printf '%s\n' 'item 0 "Speakers (HD Audio)"' 'item 1 "USB Audio Device"' 'selected 0' 'test enabled'
}
# Pick the second, test it (the selection's media, then the test sound through
# the driver's waveOut), cancel: the first is current again; nothing is kept.
{
  shown
  echo "current $speaker"
  selection "$usb_endpoint" 0.90
  printf '%s\n' "waveout open 1 1 44100 16" "waveout write 1 44100" "current $usb"
  selection "$speaker_endpoint" 0.80
  printf '%s\n' "current $speaker" "result 2" "show-dev-select -"
} >"$out/dialog-test-cancel.want"
expect dialog-test-cancel 0 "$out/dialog-test-cancel.want" dialog --skin "$skin" --do select:1 --do test --do cancel

# Use with the second picked: it becomes current and the dialog is not
# offered again; the next start shows nothing and keeps the file as it is.
ini="$out/prefs/Nuv Aurel Sound.ini"
rm -rf "$out/prefs"
{
  shown
  echo "current $speaker"
  echo "current $speaker"
  selection "$usb_endpoint" 0.90
  printf '%s\n' "current $usb" "result 1" "show-dev-select 0"
} >"$out/dialog-use.want"
expect dialog-use 0 "$out/dialog-use.want" dialog --ini "$ini" --do select:1 --do wait:100 --do use
cp "$ini" "$out/prefs.kept"
printf '%s\n' "result 2" "show-dev-select 0" >"$out/dialog-not-offered.want"
expect dialog-not-offered 0 "$out/dialog-not-offered.want" dialog --ini "$ini" --do use
cmp -s "$ini" "$out/prefs.kept" || fail "a dialog not shown changed the preferences"

# The close box after a test restores the first device, as Cancel does; Enter
# is "Use Selected".
rm -rf "$out/prefs"
{
  shown
  echo "current $speaker"
  selection "$usb_endpoint" 0.90
  printf '%s\n' "waveout open 1 1 44100 16" "waveout write 1 44100" "current $usb"
  selection "$speaker_endpoint" 0.80
  printf '%s\n' "current $speaker" "result 2" "show-dev-select -"
} >"$out/dialog-close.want"
expect dialog-close 0 "$out/dialog-close.want" dialog --ini "$ini" --do select:1 --do test --do close
{
  shown
  selection "$speaker_endpoint" 0.80
  printf '%s\n' "current $speaker" "result 1" "show-dev-select 0"
} >"$out/dialog-enter.want"
expect dialog-enter 0 "$out/dialog-enter.want" dialog --ini "$ini" --do enter

# Actions the dialog never saw: one left after the dialog ended, and a dialog
# still open after the last action (ended by the driver); both fail the run.
{ shown; printf '%s\n' "current $speaker" "result 2" "show-dev-select -"; } >"$out/dialog-left.want"
expect dialog-left 1 "$out/dialog-left.want" dialog --do cancel --do test
grep -q 'ended before action 2' "$out/dialog-left.err" || fail "dialog-left: $(cat "$out/dialog-left.err")"
{ shown; printf '%s\n' "current $speaker" "result 32343" "show-dev-select -"; } >"$out/dialog-open.want"
expect dialog-open 1 "$out/dialog-open.want" dialog --do select:0
grep -q 'still open after the last action' "$out/dialog-open.err" || fail "dialog-open: $(cat "$out/dialog-open.err")"
expect dialog-bad-action 2 "$out/empty.want" dialog --do dance

finish_checks kernelback_e2e
