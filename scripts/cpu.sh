#!/usr/bin/env bash
# What the control panel costs while it is open: NuvPanel.exe with a sample
# skin under Xvfb in the rig's x11 prefix (started as scripts/run.sh starts
# it, nothing clicked, the pointer parked in the screen's far corner), its
# CPU over 30 s from the process's own counters (utime + stime of
# /proc/PID/stat, so other programs on the machine do not count), as a share of one core, three ways:
#   cpu: shown idle P %
#   cpu: shown with meters moving P %   (apoback.exe meter writers, two of
#        them with different levels, so the level the panel reads changes)
#   cpu: hidden P %                      (after SC_CLOSE: hidden to the tray)
# then the frames the main window put on the screen per second in each case
# (its "NuvSkinFramesPushed" answer). Nothing here asserts a figure.
#   scripts/cpu.sh [sound|voicepro|voice|NAME-opaque|SKIN.zip] [--seconds N] [--panel EXE]
# NAME-opaque (sound-opaque, voicepro-opaque, voice-opaque) runs that sample
# skin with its opaque windows: a copy of the archive, under the same name,
# whose <Base>.xml is its <Base>_Opaque.xml ("Transparency" false), since
# the program reads only <Base>.xml. --panel runs that NuvPanel.exe (another
# build's) and builds nothing.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree="$root/build/x86_64"
skin=sound
panel=
seconds=30
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --panel) panel=$2; shift 2 ;;
    *) skin=$1; shift ;;
  esac
done
layout=
case $skin in
  *-opaque) layout=_Opaque; skin=${skin%-opaque} ;;
esac
case $skin in
  sound) skin="$root/build/skins/AurelSound.zip" ;;
  voicepro) skin="$root/build/skins/AurelVoicePro.zip" ;;
  voice) skin="$root/build/skins/AurelVoice.zip" ;;
esac
[ -f "$skin" ] || { echo "cpu: no skin $skin" >&2; exit 2; }
if [ -n "$layout" ]; then
  # Under the same name: the program finds the skin's settings and user
  # presets by it.
  copy="$tree/cpu-skins/$(basename "$skin")"
  mkdir -p "$tree/cpu-skins"
  python3 - "$skin" "$copy" "$layout" <<'PY' || { echo "cpu: $skin has no $layout layout" >&2; exit 2; }
import os, sys, zipfile
source, target, layout = sys.argv[1:]
base = os.path.splitext(os.path.basename(source))[0]
with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as new:
    variant = old.read(base + layout + ".xml")
    for entry in old.infolist():
        new.writestr(entry, variant if entry.filename == base + ".xml" else old.read(entry))
PY
  skin=$copy
fi
if [ -z "$panel" ]; then
  if [ ! -f "$tree/CMakeCache.txt" ]; then
    bash "$root/scripts/build.sh" >/dev/null || exit 1
  fi
  cmake --build "$tree" --target NuvPanel panelctl apoback -j 3 >/dev/null ||
    { echo "cpu: the panel does not build" >&2; exit 1; }
  panel=$tree/bin/NuvPanel.exe
fi

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -o pipefail # ctl answers with panelctl'"'"'s exit code, not tr'"'"'s
  root=$1 skin=$2 seconds=$3 panel=$4 layout=$5
  source "$root/scripts/wine-env.sh"
  nuv_wine_prefix prefix-x11 x11
  nuv_wine_start >/dev/null || { echo "cpu: the Wine prefix is not ready" >&2; exit 1; }
  trap nuv_wine_stop EXIT
  tree=$root/build/x86_64
  ctl() { "$NUV_WINE64" "$tree/tools/panelctl.exe" "$@" </dev/null 2>/dev/null | tr -d "\r"; }
  hz=$(getconf CLK_TCK)
  echo "cpu: NuvPanel.exe with $(basename "$skin")${layout:+ ($layout layout)}, ${seconds} s each; load average $(cut -d" " -f1-3 /proc/loadavg)"
  ctl run --timeout 600000 -- "$panel" "/f=Z:${skin//\//\\}" >/dev/null &
  runner=$!
  if ! ctl --timeout 120000 wait >/dev/null; then
    echo "cpu: no main window within 120 s"; wait $runner; exit 1
  fi
  # The panel of this prefix: other engineers run panels of their own.
  pid=
  for p in /proc/[0-9]*; do
    # The program itself, not panelctl, whose command line names it too.
    { tr "\0" "\n" < "$p/cmdline"; } 2>/dev/null | head -n 1 | grep -qi "NuvPanel\.exe$" || continue
    { tr "\0" "\n" < "$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    pid=${p#/proc/}
    break
  done
  [ -n "$pid" ] || { echo "cpu: the panel process is not found"; ctl close >/dev/null; wait $runner; exit 1; }
  ticks() { awk "{ print \$14 + \$15 }" "/proc/$pid/stat"; }
  frames() { ctl send NuvSkinFramesPushed | sed -n "s/^result //p"; }
  # Off the window: the tooltip check of an item under the pointer is no part
  # of an idle panel.
  ctl pointer 1279 1023 >/dev/null || echo "cpu: the pointer could not be parked"
  sleep 3 # the first frames and the start-up work are no part of a figure
  measure() {
    local t0 f0 t1 f1
    t0=$(ticks); f0=$(frames)
    sleep "$seconds"
    t1=$(ticks); f1=$(frames)
    cpu=$(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" "BEGIN { printf \"%.1f\", d * 100 / hz / s }")
    fps=$(awk -v d=$(( ${f1:-0} - ${f0:-0} )) -v s="$seconds" "BEGIN { printf \"%.1f\", d / s }")
  }
  measure; idle_cpu=$cpu; idle_fps=$fps
  echo "cpu: shown idle $idle_cpu %"
  apo="$tree/apo/tools/apoback.exe"
  guid="{AAAAAAAA-0000-0000-0000-000000000001}"
  "$NUV_WINE64" "$apo" meter "$guid" 32767 26000 $((seconds + 8)) </dev/null >/dev/null 2>&1 &
  w1=$!
  "$NUV_WINE64" "$apo" meter "$guid" 9000 16000 $((seconds + 8)) </dev/null >/dev/null 2>&1 &
  w2=$!
  sleep 3
  measure; meter_cpu=$cpu; meter_fps=$fps
  echo "cpu: shown with meters moving $meter_cpu %"
  wait $w1 $w2
  ctl post 0x0112 0xF060 0 >/dev/null # WM_SYSCOMMAND SC_CLOSE
  sleep 2
  measure; hidden_cpu=$cpu; hidden_fps=$fps
  echo "cpu: hidden $hidden_cpu %"
  echo "fps: shown idle $idle_fps"
  echo "fps: shown with meters moving $meter_fps"
  echo "fps: hidden $hidden_fps"
  echo "cpu: load average after $(cut -d" " -f1-3 /proc/loadavg)"
  ctl close >/dev/null
  # A panel hidden to the tray that does not end would hold the run.
  for _ in $(seq 1 200); do [ -d "/proc/$pid" ] || break; sleep 0.1; done
  [ -d "/proc/$pid" ] && kill "$pid"
  wait $runner' cpu "$root" "$skin" "$seconds" "$panel" "$layout"
