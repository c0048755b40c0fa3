#!/usr/bin/env bash
# Builds Release and packages what it installs: build/orvo_<version>_amd64.deb and
# build/orvo-<version>-Linux-x86_64.tar.gz (the same tree, for other distributions), and
# prints their paths on stdout (the build's progress goes to stderr).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVO_BUILD_DIR:-$root/build}"
jobs="${ORVO_JOBS:-$(nproc)}"

version="$(sed -nE '1s/^orvo \(([^)]+)\).*/\1/p' "$root/packaging/changelog")"
packages=("$build/orvo_${version}_$(dpkg --print-architecture).deb" "$build/orvo-$version-Linux-$(uname -m).tar.gz")

bash "$root/scripts/setup.sh" >&2
ORVO_TARGETS=orvo_installed bash "$root/scripts/build.sh" >&2
rm -f "${packages[@]}"
# xz, as Debian compresses its packages, in as many threads as the build's jobs.
(cd "$build" && cpack -G "DEB;TGZ" -D CPACK_THREADS="$jobs" >/dev/null 2>"$build/cpack.log") || { cat "$build/cpack.log" >&2; exit 1; }
for f in "${packages[@]}"; do
  [ -f "$f" ] || { echo "package.sh: $f was not made" >&2; exit 1; }
  echo "$f"
done
