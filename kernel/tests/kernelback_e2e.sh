#!/usr/bin/env bash
# End to end: "kernelback.exe watch --requests" over the standard scene, asked
# from another process by "kernelback.exe select" to serve device 1 and then
# an unlisted path. The first prints "answer 1", one "set device path" line
# and one "event 4 1 <path>"; the second "answer 0" and no new event. Run by
# ctest inside the rig's null-driver prefix, or by hand after nuv_wine_start:
#
#   bash kernel/tests/kernelback_e2e.sh [--kernelback EXE] [--wine WINE64] [--out DIR]
#
# select finds the back end by its window class, so nothing else may run a
# kernel back end meanwhile.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
kernelback=$root/build/x86_64/kernel/tools/kernelback.exe
out=$root/build/x86_64/kernel/kernelback-e2e
wine=/usr/lib/wine/wine64
while [ $# -gt 0 ]; do
  case $1 in
    --kernelback) kernelback=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --wine) wine=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
: "${WINEPREFIX:?run inside the rig (source scripts/wine-env.sh; nuv_wine_prefix ...; nuv_wine_start)}"
mkdir -p "$out"

usb='\\?\usb#vid_0f0f&pid_0002&mi_00#6&1c2d&0&0000#{65e8773e-8f56-11d0-a3b9-00a0c9223196}\global'
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
count() { local c; c=$(grep -cF -- "$1" "$2" 2>/dev/null); echo "${c:-0}"; }
wait_for() { # <fixed text> <times> <seconds> <log>
  local i
  for ((i = 0; i < $3 * 10; i++)); do
    [ "$(count "$1" "$4")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

log=$out/watch.log
"$wine" "$kernelback" watch --requests --seconds 90 </dev/null >"$log" 2>&1 &
pid=$!
if wait_for 'watching' 1 60 "$log"; then
  "$wine" "$kernelback" select "$usb" </dev/null >"$out/select1.log" 2>&1 || fail "select device 1: $(cat "$out/select1.log")"
  grep -qx 'answer 1' "$out/select1.log" || fail "select device 1 answered $(cat "$out/select1.log")"
  wait_for "event 4 1 $usb" 1 20 "$log" || fail "no event 4 for device 1"
  "$wine" "$kernelback" select '\\?\nothing#{0}\here' </dev/null >"$out/select2.log" 2>&1 &&
    fail "an unlisted path was selected"
  grep -qx 'answer 0' "$out/select2.log" || fail "unlisted path answered $(cat "$out/select2.log")"
  sleep 2
else
  fail "the back end did not start"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ "$(count "set device path \"$usb\"" "$log")" = 1 ] || fail "$(count "set device path" "$log") device path sets"
[ "$(count 'event 4 ' "$log")" = 1 ] || fail "$(count 'event 4 ' "$log") events 4 for one selection"
echo "--- kernelback watch --requests"; cat "$log"
[ "$status" = 0 ] && echo "kernelback end to end: passed"
exit $status
