#!/usr/bin/env bash
# Installs every package that building, running and testing ORVO need, on Debian 12
# (bookworm) or 13 (trixie). Quick no-op when everything is already present. With --bench,
# also what the benchmark scripts in bench/ run: a real LV2 host on JACK, and the X protocol
# tracer. --clang-version prints the version of clang the sanitizer and fuzzer builds use.
set -euo pipefail

# What differs between the releases: here, and nowhere else.
. /etc/os-release
case "${VERSION_CODENAME:-}" in
  bookworm) clang_version=14 ;;
  trixie)   clang_version=19 ;;
  *)
    echo "setup.sh: made for Debian 12 (bookworm) and 13 (trixie); this is ${PRETTY_NAME:-an unknown system}" >&2
    exit 1 ;;
esac

if [ "${1:-}" = "--clang-version" ]; then
  echo "$clang_version"
  exit 0
fi

packages=(
  build-essential cmake pkg-config ccache git
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  zlib1g-dev
  libsndfile1-dev libcli11-dev sox libsox-fmt-base
  libgtest-dev googletest libbenchmark-dev
  libhwy-dev
  xvfb xauth x11-utils fonts-dejavu-core
  dpkg-dev lintian desktop-file-utils appstream help2man man-db librsvg2-bin
  debootstrap
  "clang-$clang_version" "libclang-rt-$clang_version-dev"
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
# Another apt run (an update in the background, a second build) holds the lock for a while: wait for it.
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900)
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
