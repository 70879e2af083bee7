#!/usr/bin/env bash
# A real start of the battery utility: Voltmind64.exe with the stand-in
# Ampero.dll beside it, in a scratch folder. Its hidden dialog must appear,
# and a posted quit must end it with exit code 0 and nothing crashed on the
# way out. Run by ctest inside the rig's headless prefix (alone: the mutex
# "Voltmind", C:\ProgramData\Voltmind.ini and the dialog's title belong to
# the whole prefix), or by hand:
#
#   bash tests/voltmind_start.sh [--program EXE] [--ampero DLL] [--probe EXE] [--out DIR] [--wine WINE64]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
tree=$root/build/x86_64
program=$tree/bin/Voltmind64.exe
ampero=$tree/battery/Ampero.dll
probe=$tree/battery/voltprobe.exe
out=$tree/tests/voltmind-start
wine=/usr/lib/wine/wine64
source "$root/tests/rig/e2e-checks.sh"
e2e_options program ampero probe out wine -- "$@"
e2e_enter_rig null "${BASH_SOURCE[0]}"

vp() { e2e_run "$out/voltprobe.stderr" "$probe" "$@"; }

rm -rf "$out"
mkdir -p "$out/app"
: > "$out/voltprobe.stderr"
cp "$program" "$out/app/"
cp "$ampero" "$out/app/Ampero.dll"
printf 'mode=full\nfull_answer=1\nfault=none\nresets=0\n' > "$out/ampero.sim"
export AMPERO_SIM_STATE="Z:$out/ampero.sim" AMPERO_SIM_LOG="Z:$out/ampero.log"

# The program writes the prefix's INI; whatever was there comes back.
ini=$WINEPREFIX/drive_c/ProgramData/Voltmind.ini
saved_ini=
if [ -f "$ini" ]; then saved_ini=$out/Voltmind.ini.saved; cp "$ini" "$saved_ini"; fi
instance=
cleanup() {
  if [ -n "$instance" ] && kill -0 "$instance" 2>/dev/null; then
    vp end >/dev/null 2>&1
    wait "$instance" 2>/dev/null
  fi
  if [ -n "$saved_ini" ]; then cp "$saved_ini" "$ini"; else rm -f "$ini"; fi
  e2e_leave_rig
}
trap cleanup EXIT

exe=$(basename "$program")
(cd "$out/app" && WINEDEBUG=-all,warn+seh exec timeout 90 "$wine" "./$exe" </dev/null >/dev/null 2>"$out/voltmind.stderr") &
instance=$!
check "the dialog appears" vp wait Voltmind exists 30000
check "hidden" vp wait Voltmind hidden 5000
check "the library was bound and asked" test -s "$out/ampero.log"
if vp quit; then
  pass "a posted quit is taken"
  wait "$instance"
  code=$?
else
  fail "a posted quit is taken"
  vp end >/dev/null 2>&1
  wait "$instance" 2>/dev/null
  code=quit-not-posted
fi
instance=
check "exit code 0 (was $code)" test "$code" = 0
check "the dialog is gone" vp wait Voltmind gone 5000
if grep -q 'Unhandled' "$out/voltmind.stderr"; then
  fail "no crash"
  cat "$out/voltmind.stderr"
else
  pass "no crash"
fi

finish_checks voltmind_start "output in $out"
