#!/usr/bin/env bash
# Sets up, builds both trees and runs every test under Wine: the headless tests
# in a prefix with the null graphics driver, the "display" tests under Xvfb in
# a prefix of their own. Ends with ctest's summary; fails when a test fails or
# none ran.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh" || exit 1
bash "$root/scripts/build.sh" || exit 1

source "$root/scripts/wine-env.sh"
tree="$root/build/x86_64"
jobs=$(nproc)
status=0

# A Wine window test has been seen to hang, rarely, and pass at once when run
# again: a test that times out gets one more run; one that hangs twice fails.
# Every test that needed the rerun is named in the closing lines, so a rare
# hang (a lock-order fault, say) is seen and hunted rather than hidden.
run_ctest() { # <label args...>
  ctest --test-dir "$tree" -j "$jobs" --output-on-failure --no-tests=error --repeat after-timeout:2 "$@"
}

trap nuv_wine_stop EXIT

nuv_wine_prefix prefix-null null
nuv_wine_start || { echo "test: the headless Wine prefix is not ready" >&2; exit 1; }
run_ctest -LE display 2>&1 | tee "$tree/ctest-headless.log"
[ "${PIPESTATUS[0]}" = 0 ] || status=1
nuv_wine_stop

# Display tests, if any exist yet.
if ctest --test-dir "$tree" -N -L display 2>/dev/null | grep -q 'Total Tests: [1-9]'; then
  # xvfb-run is a /bin/sh script, which drops exported bash functions: the
  # inner shell sources the rig itself.
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    root=$1; tree=$2
    source "$root/scripts/wine-env.sh"
    nuv_wine_prefix prefix-x11 x11
    nuv_wine_start || { echo "test: the display Wine prefix is not ready" >&2; exit 1; }
    ctest --test-dir "$tree" -j 1 --output-on-failure --no-tests=error --repeat after-timeout:2 -L display
    rc=$?; nuv_wine_stop; exit $rc' display-tests "$root" "$tree" 2>&1 | tee "$tree/ctest-display.log"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
fi

# ---- The native tree: the pure tests under ASan/UBSan (each fuzz target's
# seeds and kept regression inputs included), then a short slice of every
# fuzz target, so the targets keep building and shallow faults show in CI;
# then one quick round of the benchmarks.
echo "native: sanitizer tests"
ctest --test-dir "$root/build/native" -j "$jobs" --output-on-failure --no-tests=error -L native 2>&1 \
  | tee "$root/build/native/ctest-native.log"
[ "${PIPESTATUS[0]}" = 0 ] || status=1
echo "native: fuzz slices"
bash "$root/scripts/fuzz.sh" 5 --runs 20000 2>&1 | tee "$root/build/native/fuzz-slices.log"
[ "${PIPESTATUS[0]}" = 0 ] || status=1
# The benchmarks, one round each: they keep building and running; no time is judged.
echo "bench: one round of every figure"
bash "$root/scripts/bench.sh" --quick || status=1
# ---- end of the native tree

echo
grep -h 'tests passed' "$tree"/ctest-*.log "$root/build/native/ctest-native.log" 2>/dev/null | sed 's/^/summary: /'
grep -h '^fuzz: ' "$root/build/native/fuzz-slices.log" 2>/dev/null | sed 's/^/summary: /'
# ctest prints "Test #N: NAME ....***Timeout" for the run that timed out and
# runs it again; the names of those tests, whatever their second run gave.
rerun=$(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) \.*\*\*\*Timeout.*$/\1/p' "$tree"/ctest-*.log 2>/dev/null | sort -u | tr '\n' ' ')
echo "rerun after a time-out: ${rerun:-none}"
exit $status
