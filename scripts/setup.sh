#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing ORVO need.
# Quick no-op when everything is already present. With --bench, also what the benchmark
# scripts in bench/ run: a real LV2 host on JACK, and the X protocol tracer.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache git
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  zlib1g-dev libflac-dev libvorbis-dev libogg-dev
  libsndfile1-dev libcli11-dev sox libsox-fmt-base
  libgtest-dev googletest libbenchmark-dev
  libhwy-dev
  xvfb xauth x11-utils fonts-dejavu-core
  dpkg-dev lintian desktop-file-utils appstream help2man man-db librsvg2-bin
  clang-14 libclang-rt-14-dev
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(jalv jackd2 xtrace)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
