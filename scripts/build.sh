#!/usr/bin/env bash
# Configures and builds the trees.
#
#   build.sh           everything: build/i686 (the two 32-bit deliverables),
#                      build/x86_64 (everything, with the tests) and
#                      build/native (the pure code, its tests and the fuzz
#                      targets under the host's clang with the sanitizers);
#                      what scripts/test.sh runs
#   build.sh --panel   only what scripts/run.sh shows and the rig it starts
#                      needs, all in build/x86_64: NuvPanel.exe with its
#                      bundled skin, the sample skins, panelctl.exe and
#                      apoback.exe, which run.sh drives the panel with, and the
#                      rig's deskhold.exe, apofixture.exe and APO library
#                      (scripts/wine-env.sh, wine-audio-fixture.sh); the panel
#                      is 64-bit, so no i686 tree
#   build.sh --native  only the native tree
# NUV_JOBS=N builds with N jobs (default: one a core), on a shared machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${NUV_JOBS:-$(nproc)}
mode=${1:-}
case "$mode" in
  "" | --panel | --native) ;;
  *)
    echo "usage: build.sh [--panel | --native]" >&2
    exit 2
    ;;
esac

build_native() {
  cmake -S "$root" -B "$root/build/native" -DNUV_NATIVE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
  cmake --build "$root/build/native" -j "$jobs"
}
configure_x86_64() {
  cmake -S "$root" -B "$root/build/x86_64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" \
    -DNUV_I686_BUILD_DIR="$root/build/i686" >/dev/null
}

if [ "$mode" = --native ]; then
  build_native
  exit
fi
if [ "$mode" = --panel ]; then
  configure_x86_64
  cmake --build "$root/build/x86_64" -j "$jobs" --target NuvPanel nuv_panel_default_skin sample_skins \
    panelctl apoback deskhold apofixture kvxapo64_fixture
  exit
fi
cmake -S "$root" -B "$root/build/i686" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" >/dev/null
cmake --build "$root/build/i686" -j "$jobs"
configure_x86_64
cmake --build "$root/build/x86_64" -j "$jobs"
build_native
