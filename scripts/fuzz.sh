#!/usr/bin/env bash
# Builds the native tree and runs every fuzz target for SECONDS each (default
# 120), one after the other; --runs N also stops a target after N inputs.
# Prints per target the inputs run, the coverage reached and the verdict, and
# ends with "fuzz: N targets, M inputs, K crashes". A crash leaves its input
# under build/native/fuzz-crashes/<target>/; new inputs a run finds stay in
# build/native/fuzz-work/<target>/ for the next run.
#   scripts/fuzz.sh [SECONDS] [--runs N] [--only TARGET]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=120 runs=-1 only=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    [0-9]*) seconds=$1; shift ;;
    *) echo "usage: fuzz.sh [SECONDS] [--runs N] [--only TARGET]" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/build.sh" --native >/dev/null || { echo "fuzz: the native tree does not build" >&2; exit 1; }

tree="$root/build/native"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
targets=0 inputs=0 crashes=0
for exe in "$tree"/fuzz/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  name=$(basename "$exe")
  [ -z "$only" ] || [ "$only" = "$name" ] || continue
  work="$tree/fuzz-work/$name" crashdir="$tree/fuzz-crashes/$name" log="$tree/fuzz-logs/$name.log"
  mkdir -p "$work" "$crashdir" "$(dirname "$log")"
  dict=()
  [ -f "$root/fuzz/${name#fuzz_}.dict" ] && dict=(-dict="$root/fuzz/${name#fuzz_}.dict")
  "$exe" -max_total_time="$seconds" -runs="$runs" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashdir/" "${dict[@]}" "$work" "$tree/fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  verdict=ok
  if [ "$rc" != 0 ]; then
    verdict="CRASH (exit $rc; log $log)"
    crashes=$((crashes + 1))
    grep -m 3 -E 'ERROR: |runtime error|fuzz check failed|SUMMARY' "$log" | sed 's/^/    /'
  fi
  printf '%-26s %10s inputs  %-22s %s\n' "$name" "${done_runs:-?}" "${cov:-cov: ?}" "$verdict"
  targets=$((targets + 1))
  inputs=$((inputs + ${done_runs:-0}))
done
echo "fuzz: $targets targets, $inputs inputs, $crashes crashes"
[ "$crashes" = 0 ] && [ "$targets" -gt 0 ]
