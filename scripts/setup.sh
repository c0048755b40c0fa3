#!/usr/bin/env bash
# Installs every package that building, running and testing ORVO need, on Debian 12
# (bookworm) or 13 (trixie). Quick no-op when everything is already present. With --bench,
# also what the benchmark scripts in bench/ run: a real LV2 host on JACK, and the X protocol
# tracer. With --arch arm64, also what the 64-bit ARM cross build, its tests under emulation
# and its package need. --clang-version prints the version of clang the sanitizer and fuzzer
# builds use.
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
  dpkg-dev lintian desktop-file-utils appstream help2man man-db librsvg2-bin file
  debootstrap
  "clang-$clang_version" "libclang-rt-$clang_version-dev"
)
bench=0 arch=
while [ $# -gt 0 ]; do
  case "$1" in
    --bench) bench=1 ;;
    --arch) arch="$2"; shift ;;
    --arch=*) arch="${1#--arch=}" ;;
    *) echo "setup.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
if [ "$bench" = 1 ]; then
  packages+=(jalv jackd2 xtrace)
fi

# The arm64 cross build: Debian's cross compiler, the emulator its tests and build-time
# tools run in, and the :arm64 builds of the libraries above, beside the amd64 ones. Not
# juce-modules-source:arm64: it needs libwebkit2gtk-4.0-dev:arm64, which replaces the
# amd64 one and with it the amd64 JUCE. The framework's sources and CMake files are the
# same for both; the cross build takes them from the amd64 package.
if [ -n "$arch" ]; then
  [ "$arch" = arm64 ] || { echo "setup.sh: only --arch arm64 is known" >&2; exit 2; }
  packages+=(
    crossbuild-essential-arm64 qemu-user file binutils-aarch64-linux-gnu
    libasound2-dev:arm64 libjack-jackd2-dev:arm64 libfreetype-dev:arm64 libfontconfig1-dev:arm64
    libx11-dev:arm64 libxrandr-dev:arm64 libxinerama-dev:arm64 libxcursor-dev:arm64 libxext-dev:arm64
    zlib1g-dev:arm64
    libsndfile1-dev:arm64 libgtest-dev:arm64 libbenchmark-dev:arm64 libhwy-dev:arm64
  )
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" dpkg --add-architecture arm64
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  fi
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
# Another apt run (an update in the background, a second build) holds the lock for a while:
# wait for it. Never install at the cost of a package already installed (an arm64 library
# can displace its amd64 twin when the two are not co-installable).
apt_get=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900)
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends --no-remove "${missing[@]}"
