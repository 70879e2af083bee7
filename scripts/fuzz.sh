#!/usr/bin/env bash
# Builds the native tree and runs every fuzz target for SECONDS each (default
# 120), one after the other; --runs N also stops a target after N inputs, and
# --runs without SECONDS runs every target to N inputs however long it takes.
# --jobs J runs J targets at a time (each target is one process). Prints per
# target the inputs run, the wall time, the peak memory, the coverage reached
# and the verdict, and ends with "fuzz: N targets, M inputs, K crashes". A
# crash leaves its input under build/native/fuzz-crashes/<target>/; new inputs
# a run finds stay in build/native/fuzz-work/<target>/ for the next run.
#   scripts/fuzz.sh [SECONDS] [--runs N] [--jobs J] [--only TARGET[,TARGET...]]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds= runs=-1 only= jobs=1
usage() { echo "usage: fuzz.sh [SECONDS] [--runs N] [--jobs J] [--only TARGET[,TARGET...]]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
    [0-9]*) seconds=$1; shift ;;
    *) usage ;;
  esac
done
# libFuzzer reads -max_total_time=0 as no limit.
if [ -z "$seconds" ]; then
  if [ "$runs" -ge 0 ]; then seconds=0; else seconds=120; fi
fi
bash "$root/scripts/build.sh" --native >/dev/null || { echo "fuzz: the native tree does not build" >&2; exit 1; }

tree="$root/build/native"
# One input frees far less than the 16 MB quarantine, so a use after free
# inside it is still seen; the default 256 MB only makes every target hold a
# quarter of a gigabyte and fault in fresh pages for each input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
results="$tree/fuzz-logs/results"
rm -rf "$results"
mkdir -p "$results"

# Runs one target, prints its line and leaves "INPUTS CRASHED" in $results/<target>.
run_target() {
  local exe=$1 name work crashdir log dict rc start elapsed done_runs cov rss verdict crashed=0
  name=$(basename "$exe")
  work="$tree/fuzz-work/$name" crashdir="$tree/fuzz-crashes/$name" log="$tree/fuzz-logs/$name.log"
  mkdir -p "$work" "$crashdir"
  dict=()
  [ -f "$root/fuzz/${name#fuzz_}.dict" ] && dict=(-dict="$root/fuzz/${name#fuzz_}.dict")
  start=$(date +%s)
  "$exe" -max_total_time="$seconds" -runs="$runs" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashdir/" "${dict[@]}" "$work" "$tree/fuzz/corpus/$name" >"$log" 2>&1
  rc=$?
  elapsed=$(( $(date +%s) - start ))
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  verdict=ok
  if [ "$rc" != 0 ]; then
    verdict="CRASH (exit $rc; log $log)"
    crashed=1
  fi
  echo "${done_runs:-0} $crashed" >"$results/$name"
  local report
  report=$(printf '%-26s %10s inputs %6ss %5s MB  %-22s %s' "$name" "${done_runs:-?}" "$elapsed" "${rss:-?}" \
    "${cov:-cov: ?}" "$verdict")
  [ "$crashed" = 0 ] || report+=$'\n'$(grep -m 3 -E 'ERROR: |runtime error|fuzz check failed|SUMMARY' "$log" | sed 's/^/    /')
  # One write per target, so the lines of targets run side by side do not mix.
  printf '%s\n' "$report"
}

names=()
for exe in "$tree"/fuzz/fuzz_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  name=$(basename "$exe")
  [ -z "$only" ] || [[ ",$only," == *",$name,"* ]] || continue
  names+=("$name")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_target "$exe" &
done
wait

targets=0 inputs=0 crashes=0
for name in "${names[@]}"; do
  [ -f "$results/$name" ] || { echo "$name: no result" >&2; crashes=$((crashes + 1)); continue; }
  read -r count crashed <"$results/$name"
  targets=$((targets + 1))
  inputs=$((inputs + count))
  crashes=$((crashes + crashed))
done
echo "fuzz: $targets targets, $inputs inputs, $crashes crashes"
[ "$crashes" = 0 ] && [ "$targets" -gt 0 ]
