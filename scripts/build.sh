#!/usr/bin/env bash
# Configures and builds ORVO (Release) into build/. Extra arguments go to cmake's
# configure step; ORVO_TARGETS (space-separated) limits what is built.
# --arch arm64 (first) cross-builds for 64-bit ARM into build-arm64/ instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cross=()
if [ "${1:-}" = --arch ]; then
  [ "${2:-}" = arm64 ] || { echo "build.sh: only --arch arm64 is known" >&2; exit 2; }
  cross=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake")
  build="${ORVO_BUILD_DIR:-$root/build-arm64}"
  shift 2
else
  build="${ORVO_BUILD_DIR:-$root/build}"
fi
jobs="${ORVO_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${cross[@]}" "$@" >/dev/null
targets=()
for t in ${ORVO_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
