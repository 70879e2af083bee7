#!/usr/bin/env bash
# Builds the benchmarks and runs them under wine64 in the rig's headless
# prefix; prints one table: figure, ours, raw, ratio (medians of several
# rounds, microseconds per call). --quick runs one round of each. Nothing
# here asserts a time: the exit code says only whether every figure ran.
#   scripts/bench.sh [--quick]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tree="$root/build/x86_64"
if [ ! -f "$tree/CMakeCache.txt" ]; then
  bash "$root/scripts/build.sh" >/dev/null || exit 1
fi
cmake --build "$tree" --target nuvbench -j "$(nproc)" >/dev/null || { echo "bench: nuvbench does not build" >&2; exit 1; }

source "$root/scripts/wine-env.sh"
trap nuv_wine_stop EXIT
nuv_wine_prefix prefix-null null
nuv_wine_start
scratch="$root/build/bench-scratch"
mkdir -p "$scratch"
/usr/lib/wine/wine64 "$tree/bench/nuvbench.exe" --skin "$root/build/skins/AurelSound.zip" --scratch "$scratch" \
  --tuning-data "$root/tuning/testing/data/tuning" "$@"
