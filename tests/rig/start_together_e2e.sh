#!/usr/bin/env bash
# The rig's own check: programs started together in a prefix share one
# desktop. The panel and a panelctl waiting for its window start at the same
# moment, as scripts do; the panel must then stay reachable: found, shot,
# closed, ending with 0. Run by ctest (label "display", alone) inside the
# rig's X11 prefix, or by hand:
#
#   bash tests/rig/start_together_e2e.sh [--panel EXE] [--ctl EXE] [--out DIR] [--wine WINE64]
#
# Without a display it starts its own Xvfb and the rig's X11 prefix.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=$root/build/x86_64
panel=$tree/bin/NuvPanel.exe
ctl=$tree/tools/panelctl.exe
out=$tree/tests/start-together
wine=/usr/lib/wine/wine64
args=("$@")
source "$root/tests/rig/e2e-checks.sh"
e2e_options panel ctl out wine -- "$@"
e2e_enter_rig x11 "${BASH_SOURCE[0]}" "${args[@]}"

class=NuvSkinAuSoundWindow
pc() { e2e_run "$out/panelctl.stderr" "$ctl" --class "$class" "$@"; }
mkdir -p "$out"
: > "$out/panelctl.stderr"
rm -f "$out/run.log" "$out/NuvPanel.png"
trap e2e_leave_rig EXIT

# Wine starts a desktop for the first program that needs one; two that start
# together while none is up may each start one, and the panel was seen to
# lose its windows to that race. The rig starts the prefix's desktop before
# any program (deskhold.exe, a process of this prefix, holds it).
desktop_held() {
  local pid
  for pid in $(pgrep -f 'deskhold\.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
check "the rig holds the prefix's desktop before any program starts" desktop_held

# No pause between the two: either may be the first to ask for the desktop.
pc run --timeout 60000 -- "$panel" >"$out/run.log" &
runner=$!
pc --timeout 60000 wait >/dev/null
check "the waiting panelctl sees the main window" test $? = 0
check "later commands still find it" wait_for 10 pc --timeout 1000 find
check "a shot of it" pc shot "$out/NuvPanel.png"
pc close >/dev/null
wait "$runner"
check "the panel ended with 0 on WM_CLOSE" has_line "$out/run.log" "exit 0"
echo "--- panelctl run"; cat "$out/run.log"
finish_checks start_together_e2e "output in $out"
