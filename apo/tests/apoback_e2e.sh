#!/usr/bin/env bash
# End to end: "apoback.exe watch" and "watch --reapply" on the rig's prefix,
# written to from outside by reg.exe and asked by "apoback.exe select" to
# switch to endpoint B. Each outside write must print exactly one event 5,
# also while the watcher answers every event 5 by writing every control
# again. Run by ctest inside the rig's null-driver prefix, or by hand after
# nuv_wine_start:
#
#   bash apo/tests/apoback_e2e.sh [--apoback EXE] [--wine WINE64] [--out DIR]
#
# The watcher reads the prefix's Windows default and writes into the real
# prefix's APO settings tree, so nothing else may run a back end meanwhile.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
apoback=$root/build/x86_64/apo/tools/apoback.exe
out=$root/build/x86_64/apo/apoback-e2e
wine=/usr/lib/wine/wine64
while [ $# -gt 0 ]; do
  case $1 in
    --apoback) apoback=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --wine) wine=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
: "${WINEPREFIX:?run inside the rig (source scripts/wine-env.sh; nuv_wine_prefix ...; nuv_wine_start)}"
mkdir -p "$out"

key='HKLM\Software\Nuv Labs\APO\{AAAAAAAA-0000-0000-0000-000000000001}'
guid_b='{BBBBBBBB-0000-0000-0000-000000000002}'
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

count() { local c; c=$(grep -c -- "$1" "$2" 2>/dev/null); echo "${c:-0}"; }

# Waits up to $3 seconds until pattern $1 occurs at least $2 times in the log.
wait_for() {
  local pattern=$1 times=$2 seconds=$3 log=$4 i
  for ((i = 0; i < seconds * 10; i++)); do
    [ "$(count "$pattern" "$log")" -ge "$times" ] && return 0
    sleep 0.1
  done
  return 1
}

watch() { # <mode args...>
  local log="$out/watch${1:-}.log" pid n base
  "$wine" "$apoback" watch "$@" </dev/null >"$log" 2>&1 &
  pid=$!
  if ! wait_for '^watching' 1 60 "$log"; then
    fail "watch $*: the back end did not start"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  base=$(( $(date +%s%N) / 1000 % 1000000 * 10 ))
  for n in 1 2 3; do
    "$wine" reg add "$key" /v T /t REG_DWORD /d $((base + n)) /f </dev/null >/dev/null 2>&1
    wait_for '^event 5 ' "$n" 20 "$log" || fail "watch $*: no event 5 for write $n"
    sleep 1
  done
  "$wine" "$apoback" select "$guid_b" </dev/null >"$out/select.log" 2>&1 || fail "select: $(cat "$out/select.log")"
  wait_for "^event 4 .*$guid_b" 1 20 "$log" || fail "watch $*: no event 4 for B"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$(count '^event 5 ' "$log")" = 3 ] || fail "watch $*: $(count '^event 5 ' "$log") events 5 for 3 writes"
  if [ "${1:-}" = --reapply ]; then
    [ "$(count '^reapplied ' "$log")" = 3 ] || fail "watch $*: $(count '^reapplied ' "$log") re-applies for 3 events"
  fi
  echo "--- apoback watch $*"; cat "$log"
}

watch
watch --reapply
"$wine" reg delete "$key" /v T /f </dev/null >/dev/null 2>&1
[ "$status" = 0 ] && echo "apoback end to end: passed"
exit $status
