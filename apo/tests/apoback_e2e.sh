#!/usr/bin/env bash
# End to end: "apoback.exe watch" and "watch --reapply" on the rig's prefix,
# written to from outside by reg.exe and asked by "apoback.exe select" to
# switch to endpoint B. Each outside write must print exactly one event 5,
# also while the watcher answers every event 5 by writing every control
# again. Run by ctest inside the rig's null-driver prefix, or by hand (without
# a prefix it starts the rig's headless one):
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
source "$root/tests/rig/e2e-checks.sh"
e2e_options apoback out wine -- "$@"
e2e_enter_rig null "${BASH_SOURCE[0]}"
trap e2e_leave_rig EXIT
mkdir -p "$out"

watch() { # <mode args...>
  local log="$out/watch${1:-}.log" pid n base
  "$wine" "$apoback" watch "$@" </dev/null >"$log" 2>&1 &
  pid=$!
  if ! wait_lines '^watching' 1 60 "$log"; then
    fail "watch $*: the back end did not start"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
  fi
  base=$(( $(date +%s%N) / 1000 % 1000000 * 10 ))
  for n in 1 2 3; do
    "$wine" reg add "$key_a" /v T /t REG_DWORD /d $((base + n)) /f </dev/null >/dev/null 2>&1
    wait_lines '^event 5 ' "$n" 20 "$log" || fail "watch $*: no event 5 for write $n"
    # A second event 5 for the write (or, re-applying, for the watcher's own
    # writes) would come after it, and no line tells it will not: the
    # re-apply done first, then a pause for what must not come.
    [ "${1:-}" = --reapply ] && wait_lines '^reapplied ' "$n" 20 "$log"
    sleep 1
  done
  "$wine" "$apoback" select "$guid_b" </dev/null >"$out/select.log" 2>&1 || fail "select: $(cat "$out/select.log")"
  wait_lines "^event 4 .*$guid_b" 1 20 "$log" || fail "watch $*: no event 4 for B"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ "$(count_lines '^event 5 ' "$log")" = 3 ] || fail "watch $*: $(count_lines '^event 5 ' "$log") events 5 for 3 writes"
  if [ "${1:-}" = --reapply ]; then
    [ "$(count_lines '^reapplied ' "$log")" = 3 ] || fail "watch $*: $(count_lines '^reapplied ' "$log") re-applies for 3 events"
  fi
  echo "--- apoback watch $*"; cat "$log"
}

watch
watch --reapply
"$wine" reg delete "$key_a" /v T /f </dev/null >/dev/null 2>&1
finish_checks apoback_e2e
