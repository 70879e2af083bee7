#!/usr/bin/env bash
# Configures and builds both trees: build/x86_64 (everything, with tests) and
# build/i686 (the two 32-bit deliverables), then build/native (the pure code,
# its tests and the fuzz targets under the host's clang with the sanitizers).
# "build.sh --native" builds only the native tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

build_native() {
  cmake -S "$root" -B "$root/build/native" -DNUV_NATIVE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
  cmake --build "$root/build/native" -j "$jobs"
}
if [ "${1:-}" = "--native" ]; then
  build_native
  exit
fi
cmake -S "$root" -B "$root/build/i686" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" >/dev/null
cmake --build "$root/build/i686" -j "$jobs"
cmake -S "$root" -B "$root/build/x86_64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-x86_64-w64-mingw32.cmake" \
  -DNUV_I686_BUILD_DIR="$root/build/i686" >/dev/null
cmake --build "$root/build/x86_64" -j "$jobs"
build_native
