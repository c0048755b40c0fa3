#!/usr/bin/env bash
# Configures and builds ORVO (Release) into build/. Extra arguments go to cmake's
# configure step; ORVO_TARGETS (space-separated) limits what is built.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"
jobs="${ORVO_JOBS:-$(nproc)}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
targets=()
for t in ${ORVO_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
