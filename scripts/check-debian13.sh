#!/usr/bin/env bash
# ORVO on a fresh Debian 13 (trixie), made here with debootstrap from the mirror this
# machine's apt uses: the package built on this machine installs with apt and hosts find
# it; the programs of the package and of the tarball start and render; then, from a clean
# clone of the committed tree, the README's install command and every test pass there.
# Run by scripts/test.sh; needs root (through sudo when not), for chroot and mounts.
#
# Cached between runs, under ORVO_CACHE_DIR (default ~/.cache/orvo): the debootstrapped
# base, never run in, as a tarball named after what made it (mirror, suite, debootstrap's
# version) and made again after a week; and the .debs apt downloads in it, which apt checks
# against the signed index before it uses one. Every run unpacks the base into a new
# folder and brings it up to date with apt, so nothing of an earlier run is left in it.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=ORVO_BUILD_DIR,ORVO_CACHE_DIR,ORVO_JOBS,CCACHE_DISABLE bash "$0" "$@"
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
suite=trixie
cache="${ORVO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/orvo}/debian13"

# The mirror apt uses here: the first source that is not the security archive.
mirror="$( { sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null
             sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p' /etc/apt/sources.list 2>/dev/null
           } | tr ' ' '\n' | grep -v -- '-security' | grep -m1 . )" || true
[ -n "$mirror" ] || { echo "check-debian13.sh: no Debian mirror in this machine's apt sources" >&2; exit 1; }

mapfile -t made < <(bash "$root/scripts/package.sh")
deb="${made[0]}"
tarball="${made[1]}"

# The pristine base.
mkdir -p "$cache/archives"
key="$(printf '%s\n' "$mirror" "$suite" "$(dpkg-query -W -f='${Version}' debootstrap)" | md5sum | cut -c1-12)"
base="$cache/$suite-minbase-$key.tar"
find "$cache" -maxdepth 1 -name "$suite-minbase-*.tar" \( ! -name "${base##*/}" -o -mtime +7 \) -delete
if [ ! -f "$base" ]; then
  echo "--- debootstrap $suite from $mirror"
  fresh="$(mktemp -d /var/tmp/orvo-debian13-base.XXXXXX)"
  debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$fresh.log" 2>&1 || { tail -n 30 "$fresh.log" >&2; rm -rf "$fresh" "$fresh.log"; exit 1; }
  tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$fresh" "$fresh.log"
fi

system="$(mktemp -d /var/tmp/orvo-debian13.XXXXXX)"
mounted=()
cleanup() {
  local i
  for (( i=${#mounted[@]}-1; i>=0; i-- )); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  # Only once nothing is mounted in it: rm would otherwise reach into this machine's /dev.
  if ! grep -q " $system/" /proc/mounts; then rm -rf "$system"; fi
}
trap cleanup EXIT
mount_in() {   # mount_in TARGET MOUNT-ARGUMENTS...
  mkdir -p "$system$1"
  mount "${@:2}" "$system$1"
  mounted+=("$system$1")
}

tar -C "$system" -xf "$base"
chmod 755 "$system"   # a system's root (mktemp made it private): apt's download user must get in
cp /etc/resolv.conf "$system/etc/resolv.conf"
mount_in /proc -t proc proc
mount_in /dev --bind /dev
# Mounts below the chroot's /dev stay there, even where this machine's mounts are shared.
mount --make-rslave "$system/dev"
mount_in /dev/pts --bind /dev/pts
# Its own shared memory: what Debian 13's programs leave there (JACK's metadata database,
# in a format Debian 12's library refuses) must not reach this machine's.
mount_in /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in /var/cache/apt/archives --bind "$cache/archives"

# A command in the new system, with none of this machine's environment.
in_system() {
  chroot "$system" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive TERM=dumb ${ORVO_JOBS:+ORVO_JOBS=$ORVO_JOBS} \
    ${CCACHE_DISABLE:+CCACHE_DISABLE=$CCACHE_DISABLE} bash -euo pipefail -c "$1"
}

echo "--- the system"
in_system 'apt-get -qq update && apt-get -qq -y dist-upgrade >/dev/null && grep PRETTY_NAME /etc/os-release'

echo "--- apt install ./${deb##*/}"
cp "$deb" "$system/root/"
mkdir -p "$system/opt/orvo-tarball"
tar -xzf "$tarball" -C "$system/opt/orvo-tarball" --strip-components=1
in_system "
  cd /root && apt-get -qq -y install ./${deb##*/} lilv-utils >/dev/null
  dpkg-query -W -f='\${Package} \${Version}: \${Status}\n' orvo
  lv2ls | grep -x 'https://kworbix.audio/plugins/orvo'
  test -f /usr/lib/vst3/ORVO.vst3/Contents/x86_64-linux/ORVO.so
  # Every library of every program and bundle, of the package and of the tarball, is there.
  for f in /usr/bin/orvo /usr/bin/orvo-render /usr/lib/vst3/ORVO.vst3/Contents/*/*.so /usr/lib/lv2/ORVO.lv2/*.so \
           /opt/orvo-tarball/bin/* /opt/orvo-tarball/lib/*/ORVO.*/Contents/*/*.so /opt/orvo-tarball/lib/lv2/ORVO.lv2/*.so; do
    if ldd \"\$f\" | grep 'not found'; then echo \"\$f: libraries missing\" >&2; exit 1; fi
  done
  for render in /usr/bin/orvo-render /opt/orvo-tarball/bin/orvo-render; do
    \"\$render\" --version | head -n 1
    rm -rf /tmp/demo && \"\$render\" --demo /tmp/demo >/dev/null
    \"\$render\" /tmp/demo/dry.wav /tmp/demo/out.flac --preset 13 --quiet
    test -s /tmp/demo/out.flac
  done
  echo 'orvo-render rendered /tmp/demo/out.flac'
  apt-get -qq -y purge orvo >/dev/null
"

echo "--- the README's install command and every test, from a clean clone"
# Outside /root: a render test runs orvo-render as "nobody", which must reach the build.
git clone --quiet --no-hardlinks "$root" "$system/srv/orvo"
in_system '
  cd /srv/orvo
  bash scripts/install.sh
  bash scripts/build.sh -DORVO_BENCH=OFF
  cd build
  JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure
'
# Only what the archive still has: the cache does not grow with every update.
in_system 'apt-get -qq autoclean'
