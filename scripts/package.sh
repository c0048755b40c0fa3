#!/usr/bin/env bash
# Builds Release and packages what it installs: build/orvo_<version>_amd64.deb and
# build/orvo-<version>-Linux-x86_64.tar.gz (the same tree, for other distributions), and
# prints their paths on stdout (the build's progress goes to stderr).
# --arch arm64 cross-builds and packages for 64-bit ARM instead: build-arm64/orvo_<version>_arm64.deb
# and build-arm64/orvo-<version>-Linux-aarch64.tar.gz.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ORVO_JOBS:-$(nproc)}"
arch_args=()
deb_arch="$(dpkg --print-architecture)" machine="$(uname -m)"
if [ "${1:-}" = --arch ]; then
  [ "${2:-}" = arm64 ] || { echo "package.sh: only --arch arm64 is known" >&2; exit 2; }
  arch_args=(--arch arm64)
  deb_arch=arm64 machine=aarch64
  build="${ORVO_BUILD_DIR:-$root/build-arm64}"
  # dpkg-shlibdeps, which CPack runs, then looks up the arm64 libraries and their
  # packages' names.
  export DEB_HOST_ARCH=arm64
else
  build="${ORVO_BUILD_DIR:-$root/build}"
fi
export ORVO_BUILD_DIR="$build"

version="$(sed -nE '1s/^orvo \(([^)]+)\).*/\1/p' "$root/packaging/changelog")"
packages=("$build/orvo_${version}_$deb_arch.deb" "$build/orvo-$version-Linux-$machine.tar.gz")

bash "$root/scripts/setup.sh" "${arch_args[@]}" >&2
ORVO_TARGETS=orvo_installed bash "$root/scripts/build.sh" "${arch_args[@]}" >&2
rm -f "${packages[@]}"
# xz, as Debian compresses its packages, in as many threads as the build's jobs.
(cd "$build" && cpack -G "DEB;TGZ" -D CPACK_THREADS="$jobs" >/dev/null 2>"$build/cpack.log") || { cat "$build/cpack.log" >&2; exit 1; }
for f in "${packages[@]}"; do
  [ -f "$f" ] || { echo "package.sh: $f was not made" >&2; exit 1; }
  echo "$f"
done
